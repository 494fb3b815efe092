// The AdLib card's FM chip (YM3812) at ports 388h (address; reads give the status) and 389h (data), with
// its two timers. It sounds through pc/audio, rendered up to the moment of every write and as time passes.
// With the machine's adlib setting off no chip answers there (reads float at FFh).
//
// The chip keeps its own time: each read of the status port takes one bus cycle of it, so the reads a
// program makes to wait out the chip's write recovery also space its writes out as on the real card, and a
// loop that polls the status for a timer ends. The machine's clock is never moved by a port access; the
// chip's time catches up with the clock whenever the clock has passed it.
#pragma once
#include <cstdint>

#include "pc/core/clock.h"
#include "pc/chips/opl/synth.h"

namespace pc::opl {

void Init();
void Shutdown();

bool Present();
// For tests: its registers; the rest of its state is behind while a capture is made away, until
// audio::Settle().
const Synth& Chip();
Ticks ChipTime();

// For tools that replay what a program made the chip do: every register write, with the index of the
// sample it takes effect from (counted from the chip's start). Null stops it.
using WriteTap = void (*)(uint64_t sample, uint8_t reg, uint8_t value);
void SetWriteTap(WriteTap tap);

// Timer periods of the counter value v: timer 1 counts 80 us steps, timer 2 320 us steps.
constexpr Ticks TimerPeriod(int timer, uint8_t v) {
  return Ticks(256 - v) * (timer == 1 ? 80 : 320) * kPitHz / 1000000;
}
constexpr Ticks kBusCycle = 1;  // one ISA read, 0.84 us

}  // namespace pc::opl
