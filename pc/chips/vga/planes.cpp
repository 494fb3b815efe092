// The CPU window at A000h over the card's memory. The program writes the window as plain memory, so
// the card cannot watch each write; instead it looks at what changed whenever a register that decides
// where writes go is about to change, and before a frame is shown.
//
// In the unchained mode the window holds the bytes of one plane: the plane the map mask selects when
// it selects exactly one, else the plane the read map names. A byte that differs from that plane was
// written by the CPU and goes to every plane the map mask selects. Writing a plane through a one-plane
// mask is therefore exact whatever the value, and so is a write through several planes wherever those
// planes agree (as after a mode set, which clears them all). A read sees the plane the window holds.
//
// Chained (mode 13h): the window is the memory the display reads; when the chain is broken, byte a
// goes to plane a mod 4 at offset a with its low two bits cleared, as the card addresses it, and back.
// Banked (VESA): the window is a copy of one 64 KiB bank of the frame buffer.
//
// Once a program writes through the card's write path (pc::PokeVideo8), and where the host can guard
// memory, the unchained window is left unfilled after a register change and filled in from the planes at
// the program's first touch of it: a program writing a plane at a time pays nothing at each map-mask
// change.
#include <cstring>

#include "pc/core/memory.h"
#include "pc/host/guarded_memory.h"
#include "pc/chips/vga/vga_state.h"

namespace pc::vga::detail {
namespace {

uint8_t* Window() { return Ptr(kGraphicsVideoSeg, 0); }

void FoldPlanar() {
  State& s = S();
  uint8_t* window = Window();
  const uint8_t* held = s.planes[s.window_plane].data();
  uint8_t mask = s.seq[2] & 0x0F;
  // Usually a byte or two changed: whole blocks are compared first, bytes only where a block differs.
  constexpr uint32_t kBlock = 1024;
  for (uint32_t block = 0; block < kWindowBytes; block += kBlock) {
    if (std::memcmp(window + block, held + block, kBlock) == 0) continue;
    for (uint32_t word = block; word < block + kBlock; word += 8) {
      uint64_t written, kept;
      std::memcpy(&written, window + word, 8);
      std::memcpy(&kept, held + word, 8);
      if (written == kept) continue;
      s.planes_clear = false;
      for (uint32_t i = word; i < word + 8; ++i) {
        if (window[i] == held[i]) continue;
        for (int p = 0; p < 4; ++p) {
          if (mask & (1 << p)) s.planes[p][i] = window[i];
        }
        window[i] = held[i];  // a read gives back the plane, not what was written to other planes
      }
    }
  }
}

uint8_t* Bank(uint16_t bank) {
  return S().vesa_memory.data() + uint32_t(bank % (kVesaMemoryBytes / kWindowBytes)) * kWindowBytes;
}

// Called from the host's fault handler at the first touch of the unfilled window: nothing but memory.
void FillWindow() {
  State& s = S();
  std::memcpy(Window(), s.planes[s.window_plane].data(), kWindowBytes);
  s.window_away = false;
}

void LeaveWindowAway() {
  if (host::CanGuardMemory()) {
    S().window_away = true;
    host::GuardMemory(Window(), kWindowBytes, FillWindow);
  } else if (S().window_held) {
    S().window_away = true;  // filled when the program lets go
  } else {
    FillWindow();
  }
}

void BringWindowBack() {
  if (!S().window_away) return;
  host::UnguardMemory();
  FillWindow();
}

// A group of four window bytes at a goes to the four planes at a, one byte each. Local pointers: the
// compiler cannot otherwise tell the planes from the window and reloads them at every byte.
void ChainedToPlanes() {
  State& s = S();
  s.planes_clear = false;
  const uint8_t* window = Window();
  uint8_t* planes[4] = {s.planes[0].data(), s.planes[1].data(), s.planes[2].data(), s.planes[3].data()};
  for (uint32_t a = 0; a < kWindowBytes; a += 4) {
    uint32_t group;
    std::memcpy(&group, window + a, 4);
    planes[0][a] = uint8_t(group);
    planes[1][a] = uint8_t(group >> 8);
    planes[2][a] = uint8_t(group >> 16);
    planes[3][a] = uint8_t(group >> 24);
  }
}

void PlanesToChained() {
  State& s = S();
  uint8_t* window = Window();
  const uint8_t* planes[4] = {s.planes[0].data(), s.planes[1].data(), s.planes[2].data(), s.planes[3].data()};
  for (uint32_t a = 0; a < kWindowBytes; a += 4) {
    uint32_t group = uint32_t(planes[0][a]) | uint32_t(planes[1][a]) << 8 | uint32_t(planes[2][a]) << 16 |
                     uint32_t(planes[3][a]) << 24;
    std::memcpy(window + a, &group, 4);
  }
}

bool WindowIsZero() {
  const uint8_t* window = Window();
  for (uint32_t a = 0; a < kWindowBytes; a += 64) {
    uint64_t any = 0;
    for (uint32_t i = 0; i < 64; i += 8) {
      uint64_t word;
      std::memcpy(&word, window + a + i, 8);
      any |= word;
    }
    if (any != 0) return false;
  }
  return true;
}
}  // namespace

Layout WindowLayout() {
  if (!GraphicsMode()) return Layout::kText;
  if (S().vesa_mode) return Layout::kBanked;
  return Chain4() ? Layout::kChained : Layout::kPlanar;
}

void FoldWindow() {
  State& s = S();
  if (s.laid == Layout::kPlanar && !s.window_away) {
    FoldPlanar();
  } else if (s.laid == Layout::kBanked) {
    std::memcpy(Bank(s.window_bank), Window(), kWindowBytes);
  }
}

void LayWindow() {
  State& s = S();
  Layout now = WindowLayout();
  Layout was = s.laid;
  if (now != Layout::kPlanar) {
    BringWindowBack();
    s.card_writes = false;
  }
  s.laid = now;
  if (was == Layout::kPlanar && now == Layout::kChained) PlanesToChained();
  if (now == Layout::kPlanar) {
    // Straight after a mode set the window and the planes are all zero: neither has anything to take.
    bool all_zero = was == Layout::kChained && s.planes_clear && WindowIsZero();
    if (was == Layout::kChained && !all_zero) ChainedToPlanes();
    int plane = WindowPlane();
    if (all_zero) {
      s.window_plane = plane;
    } else if (was != Layout::kPlanar || plane != s.window_plane) {
      s.window_plane = plane;
      // Left unfilled only for a program that writes through the card: one that writes the window
      // itself would only fill it again at once.
      if (s.card_writes) {
        if (!s.window_away) LeaveWindowAway();
      } else {
        std::memcpy(Window(), s.planes[plane].data(), kWindowBytes);
      }
    }
  } else if (now == Layout::kBanked) {
    if (was != Layout::kBanked || s.window_bank != s.vesa_window) {
      s.window_bank = s.vesa_window;
      std::memcpy(Window(), Bank(s.window_bank), kWindowBytes);
    }
  }
}

// Where the host guards the window, its first touch fills it as ever; elsewhere the end of the hold does.
void HoldWindow(bool hold) {
  S().window_held = hold;
  if (!hold && !host::CanGuardMemory()) BringWindowBack();
}

void ForgetWindow() {
  if (S().window_away) host::UnguardMemory();
}

// Exact whatever the map mask: every plane it selects takes the byte, as on the card. In a filled window
// the byte then reads back as its plane has it, which also drops a CPU write there not folded yet: this
// later write wins over it in every plane the mask selects.
void WriteThroughCard(uint16_t off, uint8_t value) {
  State& s = S();
  if (s.laid != Layout::kPlanar) {
    Poke8(kGraphicsVideoSeg, off, value);
    return;
  }
  s.card_writes = true;
  s.planes_clear = false;
  uint8_t mask = s.seq[2] & 0x0F;
  if (mask == (1u << s.window_plane)) {  // a plane at a time, the usual case: the plane the window holds
    s.planes[s.window_plane][off] = value;
    if (!s.window_away) Window()[off] = value;
    return;
  }
  for (int p = 0; p < 4; ++p) {
    if (mask & (1 << p)) s.planes[p][off] = value;
  }
  if (!s.window_away) Window()[off] = s.planes[s.window_plane][off];
}

void WriteRunThroughCard(uint16_t off, const uint8_t* bytes, uint16_t count) {
  State& s = S();
  uint8_t mask = s.seq[2] & 0x0F;
  bool one_plane = s.laid == Layout::kPlanar && mask == (1u << s.window_plane);
  if (!one_plane || uint32_t(off) + count > kWindowBytes) {
    for (uint16_t i = 0; i < count; ++i) WriteThroughCard(uint16_t(off + i), bytes[i]);
    return;
  }
  s.card_writes = true;
  s.planes_clear = false;
  std::memcpy(s.planes[s.window_plane].data() + off, bytes, count);
  if (!s.window_away) std::memcpy(Window() + off, bytes, count);
}

// Every plane the map mask selects takes the value. A fill of the whole window also covers every CPU
// write not folded yet (made under this same mask), so the window is left unfilled at once; a part of it
// reads back as its plane has it, as for a single write.
void FillThroughCard(uint16_t off, uint8_t value, uint32_t count) {
  State& s = S();
  if (s.laid != Layout::kPlanar) {
    std::memset(Window() + off, value, count);
    return;
  }
  s.card_writes = true;
  uint8_t mask = s.seq[2] & 0x0F;
  bool whole = off == 0 && count == kWindowBytes;
  bool clears_all = whole && value == 0 && mask == 0x0F;
  if (!(clears_all && s.planes_clear)) {
    for (int p = 0; p < 4; ++p) {
      if (mask & (1 << p)) std::memset(s.planes[p].data() + off, value, count);
    }
    s.planes_clear = clears_all;
  }
  if (s.window_away) return;
  if (whole) {
    LeaveWindowAway();
  } else {
    std::memcpy(Window() + off, s.planes[s.window_plane].data() + off, count);
  }
}

}  // namespace pc::vga::detail
