// Placeholder until the device lands; delete this file when writing the real Init and Shutdown.
#include "pc/bios/bios.h"

namespace pc::bios {
void Init() {}
void Shutdown() {}
}  // namespace pc::bios
