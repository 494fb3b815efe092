#include "pc/firmware/xms/xms.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"

namespace pc::xms {
namespace {
// Error codes in BL.
constexpr uint8_t kNotImplemented = 0x80;
constexpr uint8_t kNoHma = 0x90;
constexpr uint8_t kOutOfMemory = 0xA0;
constexpr uint8_t kOutOfHandles = 0xA1;
constexpr uint8_t kBadHandle = 0xA2;
constexpr uint8_t kBadSourceHandle = 0xA3;
constexpr uint8_t kBadSourceOffset = 0xA4;
constexpr uint8_t kBadDestinationHandle = 0xA5;
constexpr uint8_t kBadDestinationOffset = 0xA6;
constexpr uint8_t kBadLength = 0xA7;
constexpr uint8_t kBlockLocked = 0xAB;

// Extended memory move structure at DS:SI (function 0Bh):
//   +0   dword  length in bytes, even
//   +4   word   source handle (0: conventional memory)
//   +6   dword  source offset (handle 0: a real-mode far pointer, offset word then segment word)
//   +10  word   destination handle
//   +12  dword  destination offset
constexpr uint16_t kMoveLength = 0, kMoveSourceHandle = 4, kMoveSourceOffset = 6, kMoveDestHandle = 10,
                   kMoveDestOffset = 12;

constexpr int kHandleCount = 32;
constexpr uint32_t kConventionalEnd = 0x10FFF0;  // the highest real-mode address, plus one

struct Block {
  bool used = false;
  uint32_t size_kb = 0;
  uint8_t locks = 0;
  std::vector<uint8_t> bytes;
};
// All the driver keeps, in one record.
struct XmsState {
  std::array<Block, kHandleCount> blocks;
  IntHandler previous_multiplex;  // INT 2Fh before the driver hooked it
  FarPtr entry;                   // the driver's entry point, as 4310h hands it out
};
XmsState state;
auto& blocks = state.blocks;
auto& previous_multiplex = state.previous_multiplex;
auto& entry = state.entry;

// Handles are the slot number plus one, so 0 stays "conventional memory".
Block* Lookup(uint16_t handle) {
  if (handle == 0 || handle > kHandleCount || !blocks[handle - 1].used) return nullptr;
  return &blocks[handle - 1];
}

uint32_t FreeKb() {
  uint32_t used = 0;
  for (const Block& b : blocks)
    if (b.used) used += b.size_kb;
  return used >= Config().xms_kb ? 0 : Config().xms_kb - used;
}

void Succeed(Regs& r) {
  r.ax = 1;
  r.bl = 0;
}
void Fail(Regs& r, uint8_t error) {
  r.ax = 0;
  r.bl = error;
}

void QueryFree(Regs& r) {
  // Blocks are kept apart from one another, so free memory never fragments: the largest block is all of it.
  uint32_t free_kb = FreeKb();
  r.ax = uint16_t(std::min<uint32_t>(free_kb, 0xFFFF));
  r.dx = r.ax;
  r.bl = free_kb == 0 ? kOutOfMemory : 0;
}

void Allocate(Regs& r) {
  if (r.dx > FreeKb()) return Fail(r, kOutOfMemory);
  for (int i = 0; i < kHandleCount; ++i) {
    if (blocks[i].used) continue;
    blocks[i].used = true;
    blocks[i].size_kb = r.dx;
    blocks[i].locks = 0;
    blocks[i].bytes.assign(size_t(r.dx) * 1024, 0);
    Succeed(r);
    r.dx = uint16_t(i + 1);
    return;
  }
  Fail(r, kOutOfHandles);
}

void FreeBlock(Regs& r) {
  Block* b = Lookup(r.dx);
  if (!b) return Fail(r, kBadHandle);
  if (b->locks) return Fail(r, kBlockLocked);
  *b = Block{};
  Succeed(r);
}

void Reallocate(Regs& r) {
  Block* b = Lookup(r.dx);
  if (!b) return Fail(r, kBadHandle);
  if (b->locks) return Fail(r, kBlockLocked);
  if (r.bx > b->size_kb && r.bx - b->size_kb > FreeKb()) return Fail(r, kOutOfMemory);
  b->size_kb = r.bx;
  b->bytes.resize(size_t(r.bx) * 1024, 0);
  Succeed(r);
}

void HandleInformation(Regs& r) {
  Block* b = Lookup(r.dx);
  if (!b) return Fail(r, kBadHandle);
  uint8_t free_handles = 0;
  for (const Block& other : blocks) free_handles += other.used ? 0 : 1;
  r.ax = 1;
  r.bh = b->locks;
  r.bl = free_handles;
  r.dx = uint16_t(b->size_kb);
}

// Where one side of a move lies, after its range has been checked.
bool Resolve(uint16_t handle, uint32_t offset, uint32_t length, uint8_t** where) {
  if (handle == 0) {
    uint32_t linear = (offset >> 16) * 16 + (offset & 0xFFFF);
    if (uint64_t(linear) + length > kConventionalEnd) return false;
    *where = Ptr(linear);
    return true;
  }
  Block* b = Lookup(handle);
  if (uint64_t(offset) + length > b->bytes.size()) return false;
  *where = b->bytes.data() + offset;
  return true;
}

void Move(Regs& r) {
  uint32_t length = Peek32(r.ds, uint16_t(r.si + kMoveLength));
  uint16_t source_handle = Peek16(r.ds, uint16_t(r.si + kMoveSourceHandle));
  uint32_t source_offset = Peek32(r.ds, uint16_t(r.si + kMoveSourceOffset));
  uint16_t dest_handle = Peek16(r.ds, uint16_t(r.si + kMoveDestHandle));
  uint32_t dest_offset = Peek32(r.ds, uint16_t(r.si + kMoveDestOffset));
  if (source_handle != 0 && !Lookup(source_handle)) return Fail(r, kBadSourceHandle);
  if (dest_handle != 0 && !Lookup(dest_handle)) return Fail(r, kBadDestinationHandle);
  if (length % 2 != 0) return Fail(r, kBadLength);
  uint8_t* source = nullptr;
  uint8_t* dest = nullptr;
  if (!Resolve(source_handle, source_offset, length, &source)) return Fail(r, kBadSourceOffset);
  if (!Resolve(dest_handle, dest_offset, length, &dest)) return Fail(r, kBadDestinationOffset);
  // Overlapping moves come out as if the source had been read first, in either direction.
  if (length) std::memmove(dest, source, length);
  Succeed(r);
}

void Driver(Regs& r) {
  switch (r.ah) {
    case 0x00:  // version
      r.ax = 0x0300;
      r.bx = 0x0300;
      r.dx = 0;  // no high memory area
      return;
    case 0x01: return Fail(r, kNoHma);
    case 0x02: return Fail(r, kNoHma);
    case 0x03:  // the A20 line: always on in this machine
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07: return Succeed(r);
    case 0x08: return QueryFree(r);
    case 0x09: return Allocate(r);
    case 0x0A: return FreeBlock(r);
    case 0x0B: return Move(r);
    case 0x0E: return HandleInformation(r);
    case 0x0F: return Reallocate(r);
    default: return Fail(r, kNotImplemented);
  }
}

void Multiplex(Regs& r) {
  if (r.ax == 0x4300) {
    r.al = 0x80;
    return;
  }
  if (r.ax == 0x4310) {
    r.es = entry.seg;
    r.bx = entry.off;
    return;
  }
  if (previous_multiplex) previous_multiplex(r);
}
}  // namespace

void Init() {
  for (Block& b : blocks) b = Block{};
  previous_multiplex = nullptr;
  entry = {};
  if (!Config().xms) return;
  entry = MakeFarEntry(Driver);
  previous_multiplex = GetVector(0x2F);
  SetVector(0x2F, Multiplex);
}

void Shutdown() {
  for (Block& b : blocks) b = Block{};
  previous_multiplex = nullptr;
}

}  // namespace pc::xms
