// The 8237 DMA controller's first four channels (8-bit transfers) with their page registers.
//
//   00h-07h  channel n: address 2n, count 2n+1 (low byte, then high byte, through the flip-flop)
//   08h      read: status (bits 0-3 terminal count reached, cleared by the read; bits 4-7 requests)
//            write: command (accepted, nothing to do)
//   0Ah      single mask: bit 2 set masks, bits 0-1 the channel
//   0Bh      mode: bits 0-1 channel, 2-3 transfer (01 write to memory, 10 read from memory),
//            bit 4 auto-initialise, bit 5 address decrement, bits 6-7 demand/single/block/cascade
//   0Ch      clear the flip-flop      0Dh  master clear (all masked)
//   0Eh      clear all masks          0Fh  write all masks (bits 0-3)
//   87h 83h 81h 82h  page of channels 0, 1, 2, 3
//
// A transfer addresses page * 64 KiB + the 16-bit address; the address wraps inside its page, as the
// 8237's counter does. At terminal count (the count passing below 0) an auto-initialise channel reloads
// its base address and count; any other masks itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace pc::dma {

void Init();
void Shutdown();

constexpr int kChannels = 4;

// The device side of a channel, its request answered: moves up to count bytes of the programmed
// transfer out of memory into out and returns how many moved. A masked channel moves nothing; a
// single-cycle channel stops at its terminal count. A channel not set to read from memory still counts
// but the device sees an undriven bus (FFh).
size_t ReadFromMemory(int channel, uint8_t* out, size_t count);

// A device whose request went unanswered hears when the channel is unmasked (one listener a channel).
void SetUnmaskListener(int channel, std::function<void()> listener);

bool Masked(int channel);
uint16_t CurrentCount(int channel);  // for tests: the count register as a read would give it

}  // namespace pc::dma
