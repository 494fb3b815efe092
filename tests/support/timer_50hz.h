// The timer chip's channel 0 at the shell's 50 ticks a second, as the program's start-up sets it.
#pragma once
#include <cstdint>

#include "pc/core/ports.h"

namespace testsupport {

constexpr uint16_t kDivisor50Hz = 23864;

inline void SetTimerTo50Hz() {
  pc::Out8(0x43, 0x36);
  pc::Out8(0x40, kDivisor50Hz & 0xFF);
  pc::Out8(0x40, kDivisor50Hz >> 8);
}

}  // namespace testsupport
