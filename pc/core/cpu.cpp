/*
 * Answers the 386 test from the configured CPU class alone.
 */
#include "pc/core/cpu.h"

#include "pc/core/machine.h"

namespace pc::cpu {

bool Is386OrBetter() { return Config().cpu != CpuClass::k286; }

}  // namespace pc::cpu
