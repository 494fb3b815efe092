#include "pc/firmware/dos/arena.h"
#include "pc/firmware/dos/dos_state.h"

#include <algorithm>

#include "pc/core/memory.h"

namespace pc::dos::arena {
namespace {
// Memory control block, one paragraph in front of every block:
//   +0  byte  'M' (more follow) or 'Z' (last in the chain)
//   +1  word  owner: the PSP segment, 0 when free, 8 for DOS itself
//   +3  word  size of the block in paragraphs, not counting this one
//   +8  8 bytes  the owner's program name, padded with zeros
constexpr uint8_t kMore = 'M';
constexpr uint8_t kLast = 'Z';
constexpr uint16_t kOffSignature = 0, kOffOwner = 1, kOffSize = 3, kOffName = 8;
constexpr uint16_t kNameBytes = 8;

constexpr uint16_t kErrDestroyed = 7, kErrNoMemory = 8, kErrBadBlock = 9;

uint8_t Signature(uint16_t mcb) { return Peek8(mcb, kOffSignature); }
uint16_t Owner(uint16_t mcb) { return Peek16(mcb, kOffOwner); }
uint16_t Size(uint16_t mcb) { return Peek16(mcb, kOffSize); }
uint16_t Next(uint16_t mcb) { return uint16_t(mcb + 1 + Size(mcb)); }
bool IsLast(uint16_t mcb) { return Signature(mcb) == kLast; }

void Write(uint16_t mcb, uint8_t signature, uint16_t owner, uint16_t size) {
  Poke8(mcb, kOffSignature, signature);
  Poke16(mcb, kOffOwner, owner);
  Poke16(mcb, kOffSize, size);
  for (uint16_t i = 0; i < kNameBytes; ++i) Poke8(mcb, uint16_t(kOffName + i), 0);
}

// A program that writes past its block destroys the next control block; DOS notices on the next walk.
bool ChainIntact() {
  uint16_t mcb = state.first_mcb;
  for (int guard = 0; guard < 0x10000; ++guard) {
    uint8_t s = Signature(mcb);
    if (s == kLast) return true;
    if (s != kMore) return false;
    uint32_t next = uint32_t(mcb) + 1 + Size(mcb);
    if (next > 0xFFFF) return false;
    mcb = uint16_t(next);
  }
  return false;
}

// Neighbouring free blocks become one, so the largest free block is a true figure.
void Coalesce() {
  for (uint16_t mcb = state.first_mcb;; mcb = Next(mcb)) {
    while (Owner(mcb) == 0 && !IsLast(mcb) && Owner(Next(mcb)) == 0) {
      uint16_t next = Next(mcb);
      uint8_t signature = Signature(next);
      uint16_t size = uint16_t(Size(mcb) + 1 + Size(next));
      Write(next, 0, 0, 0);  // the swallowed header must not look like a block any more
      Write(mcb, signature, 0, size);
    }
    if (IsLast(mcb)) return;
  }
}

// Cuts a block to `paragraphs` and makes the rest a free block behind it.
void Split(uint16_t mcb, uint16_t paragraphs) {
  uint16_t size = Size(mcb);
  if (size <= paragraphs) return;
  uint16_t rest = uint16_t(mcb + 1 + paragraphs);
  Write(rest, Signature(mcb), 0, uint16_t(size - paragraphs - 1));
  Poke8(mcb, kOffSignature, kMore);
  Poke16(mcb, kOffSize, paragraphs);
}

bool Find(uint16_t segment, uint16_t* found) {
  for (uint16_t mcb = state.first_mcb;; mcb = Next(mcb)) {
    if (uint16_t(mcb + 1) == segment && Owner(mcb) != 0) {
      *found = mcb;
      return true;
    }
    if (IsLast(mcb)) return false;
  }
}
}  // namespace

void Build(uint16_t base_seg, uint16_t top_seg) {
  state.first_mcb = base_seg;
  Write(base_seg, kLast, 0, uint16_t(top_seg - base_seg - 1));
}

uint16_t Allocate(uint16_t paragraphs, uint16_t owner, uint16_t* segment, uint16_t* largest) {
  if (!ChainIntact()) return kErrDestroyed;
  Coalesce();
  uint16_t best = 0;
  for (uint16_t mcb = state.first_mcb;; mcb = Next(mcb)) {
    if (Owner(mcb) == 0) {
      if (Size(mcb) >= paragraphs) {
        Split(mcb, paragraphs);
        Poke16(mcb, kOffOwner, owner);
        *segment = uint16_t(mcb + 1);
        return 0;
      }
      best = std::max(best, Size(mcb));
    }
    if (IsLast(mcb)) break;
  }
  *largest = best;
  return kErrNoMemory;
}

uint16_t Free(uint16_t segment) {
  if (!ChainIntact()) return kErrDestroyed;
  uint16_t mcb;
  if (!Find(segment, &mcb)) return kErrBadBlock;
  Poke16(mcb, kOffOwner, 0);
  for (uint16_t i = 0; i < kNameBytes; ++i) Poke8(mcb, uint16_t(kOffName + i), 0);
  Coalesce();
  return 0;
}

uint16_t Resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest) {
  if (!ChainIntact()) return kErrDestroyed;
  uint16_t mcb;
  if (!Find(segment, &mcb)) return kErrBadBlock;
  Coalesce();
  uint32_t available = Size(mcb);
  if (!IsLast(mcb) && Owner(Next(mcb)) == 0) available += 1 + Size(Next(mcb));
  if (paragraphs > available) {
    *largest = uint16_t(available);
    return kErrNoMemory;
  }
  if (paragraphs > Size(mcb)) {
    uint16_t next = Next(mcb);
    uint8_t signature = Signature(next);
    Write(next, 0, 0, 0);
    Poke8(mcb, kOffSignature, signature);
    Poke16(mcb, kOffSize, uint16_t(available));
  }
  Split(mcb, paragraphs);
  Coalesce();
  return 0;
}

void SetOwner(uint16_t segment, uint16_t owner, const char* name) {
  uint16_t mcb = uint16_t(segment - 1);
  Poke16(mcb, kOffOwner, owner);
  for (uint16_t i = 0; i < kNameBytes; ++i) {
    uint8_t c = name ? uint8_t(name[i]) : 0;
    Poke8(mcb, uint16_t(kOffName + i), c);
    if (c == 0) name = nullptr;
  }
}

uint16_t SizeOf(uint16_t segment) { return Size(uint16_t(segment - 1)); }

}  // namespace pc::dos::arena
