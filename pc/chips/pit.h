// The 8253 timer, channel 0: IRQ 0 at 1193182 Hz / divisor (a divisor of 0 means 65536, 18.2 Hz).
// Channels 1 and 2 are not used by anything the program runs.
#pragma once
#include <cstdint>

#include "pc/core/clock.h"

namespace pc::pit {

void Init();
void Shutdown();

uint32_t Divisor();   // 1..65536
Ticks NextIrqTime();  // for tests

}  // namespace pc::pit
