#include "pc/cpu.h"

#include "pc/machine.h"

namespace pc::cpu {

bool Is386OrBetter() { return Config().cpu != CpuClass::k286; }

}  // namespace pc::cpu
