/*
 * Keeps the registers of a four-channel DMA controller and moves the bytes of its memory-to-device
 * transfers. Port writes fill in a channel's address, count, mode and page in one shared state
 * object. A device then pulls its bytes through ReadFromMemory, which advances the same registers
 * that port reads return. A device whose channel is still masked can leave a listener, which runs
 * inside the port write that clears the mask. Init replaces the whole state, listeners included,
 * so listeners are set after it.
 */
#include "pc/chips/dma/dma.h"

#include <algorithm>
#include <cstring>

#include "pc/core/memory.h"
#include "pc/core/ports.h"

namespace pc::dma {
namespace {

constexpr uint8_t kModeTransferMask = 0x0C, kModeReadFromMemory = 0x08;
constexpr uint8_t kModeAutoInit = 0x10, kModeDecrement = 0x20;
constexpr uint16_t kPagePort[kChannels] = {0x87, 0x83, 0x81, 0x82};

struct Channel {
  uint16_t base_address = 0, base_count = 0;
  uint16_t address = 0, count = 0;
  uint8_t mode = 0;
  uint8_t page = 0;
  bool masked = true;
  std::function<void()> on_unmask;
};

struct Controller {
  Channel channels[kChannels];
  bool flip_flop = false;  // false: the next byte is the low one
  uint8_t terminal_count = 0;
} c;

// The listener runs only when a masked channel opens, and after the new state is stored, so it can
// call ReadFromMemory straight away. Clearing a mask that is already clear stays silent.
void SetMask(int n, bool masked) {
  Channel& ch = c.channels[n];
  bool was = ch.masked;
  ch.masked = masked;
  if (was && !masked && ch.on_unmask) ch.on_unmask();
}

void MasterClear() {
  c.flip_flop = false;
  c.terminal_count = 0;
  for (Channel& ch : c.channels) ch.masked = true;
}

// One flip-flop serves all channels and both directions: reading a single byte also changes which
// half the next write fills. A count of 1234h reads as 34h, then 12h.
uint8_t TakeByte(uint16_t value) {
  bool high = c.flip_flop;
  c.flip_flop = !c.flip_flop;
  return high ? uint8_t(value >> 8) : uint8_t(value);
}
void PutByte(uint16_t& value, uint8_t byte) {
  bool high = c.flip_flop;
  c.flip_flop = !c.flip_flop;
  value = high ? uint16_t((value & 0x00FF) | (byte << 8)) : uint16_t((value & 0xFF00) | byte);
}

uint8_t InController(uint16_t port) {
  if (port < 0x08) {
    const Channel& ch = c.channels[port >> 1];
    return TakeByte((port & 1) ? ch.count : ch.address);
  }
  if (port == 0x08) {
    uint8_t status = c.terminal_count;
    c.terminal_count = 0;
    return status;
  }
  return 0xFF;
}

void OutController(uint16_t port, uint8_t value) {
  if (port < 0x08) {
    Channel& ch = c.channels[port >> 1];
    // Writing the current register writes its base as well.
    if (port & 1) {
      PutByte(ch.base_count, value);
      ch.count = ch.base_count;
    } else {
      PutByte(ch.base_address, value);
      ch.address = ch.base_address;
    }
    return;
  }
  switch (port) {
    case 0x0A: SetMask(value & 3, value & 0x04); break;
    case 0x0B: c.channels[value & 3].mode = value; break;
    case 0x0C: c.flip_flop = false; break;
    case 0x0D: MasterClear(); break;
    case 0x0E:
      for (int n = 0; n < kChannels; ++n) SetMask(n, false);
      break;
    case 0x0F:
      for (int n = 0; n < kChannels; ++n) SetMask(n, value & (1 << n));
      break;
    default: break;  // command 08h and request 09h: nothing a memory-to-device transfer needs
  }
}

int ChannelOfPage(uint16_t port) {
  for (int n = 0; n < kChannels; ++n)
    if (kPagePort[n] == port) return n;
  return -1;
}
uint8_t InPage(uint16_t port) {
  int n = ChannelOfPage(port);
  return n < 0 ? 0xFF : c.channels[n].page;
}
void OutPage(uint16_t port, uint8_t value) {
  int n = ChannelOfPage(port);
  if (n >= 0) c.channels[n].page = value;
}

}  // namespace

void Init() {
  c = Controller{};
  RegisterPorts(0x00, 0x0F, InController, OutController);
  for (uint16_t port : kPagePort) RegisterPorts(port, port, InPage, OutPage);
}

void Shutdown() {
  UnregisterPorts(0x00, 0x0F);
  for (uint16_t port : kPagePort) UnregisterPorts(port, port);
  for (Channel& ch : c.channels) ch.on_unmask = nullptr;
}

size_t ReadFromMemory(int n, uint8_t* out, size_t count) {
  if (n < 0 || n >= kChannels) return 0;
  Channel& ch = c.channels[n];
  bool from_memory = (ch.mode & kModeTransferMask) == kModeReadFromMemory;
  bool down = ch.mode & kModeDecrement;
  size_t moved = 0;
  // A card asks for a whole block's bytes at once: they move in runs that end where the count runs
  // out or the address wraps within its page, byte for byte as the channel would move them one by one.
  while (moved < count && !ch.masked) {
    // The count register holds one less than the bytes left: 0 means one byte, FFFFh means 65536,
    // which needs the wider type.
    size_t to_terminal = size_t(ch.count) + 1;
    // From FFFEh going up or 0001h going down, two bytes are left before the wrap. The result is
    // at least 1, so each pass makes progress.
    size_t to_wrap = down ? size_t(ch.address) + 1 : 0x10000 - size_t(ch.address);
    size_t run = std::min({count - moved, to_terminal, to_wrap});
    uint32_t linear = uint32_t(ch.page) << 16 | ch.address;
    uint32_t lowest = down ? linear - uint32_t(run - 1) : linear;
    // Runs that touch addresses past the end of memory go byte by byte, so that only the bytes
    // outside read as FFh.
    if (!from_memory || lowest + run > kAddressSpace) {
      for (size_t i = 0; i < run; ++i) {
        uint32_t at = down ? linear - uint32_t(i) : linear + uint32_t(i);
        out[moved + i] = (from_memory && at < kAddressSpace) ? *Ptr(at) : 0xFF;
      }
    } else if (down) {
      // The highest address goes out first: a run of 4 down from 20005h starts its block at
      // 20002h.
      std::reverse_copy(Ptr(lowest), Ptr(lowest) + run, out + moved);
    } else {
      std::memcpy(out + moved, Ptr(linear), run);
    }
    moved += run;
    ch.address = uint16_t(down ? ch.address - run : ch.address + run);
    // A run that reaches terminal count leaves FFFFh here: count 3 moves 4 bytes.
    ch.count = uint16_t(ch.count - run);
    if (run < to_terminal) continue;
    c.terminal_count = uint8_t(c.terminal_count | (1 << n));
    if (ch.mode & kModeAutoInit) {
      // The loop goes on after the reload, so one call can pass through a short buffer several
      // times.
      ch.address = ch.base_address;
      ch.count = ch.base_count;
    } else {
      ch.masked = true;
    }
  }
  return moved;
}

void SetUnmaskListener(int n, std::function<void()> listener) {
  if (n >= 0 && n < kChannels) c.channels[n].on_unmask = std::move(listener);
}

// A channel number out of range counts as masked, in step with ReadFromMemory moving nothing for
// it.
bool Masked(int n) { return n < 0 || n >= kChannels || c.channels[n].masked; }
uint16_t CurrentCount(int n) { return (n < 0 || n >= kChannels) ? 0 : c.channels[n].count; }

}  // namespace pc::dma
