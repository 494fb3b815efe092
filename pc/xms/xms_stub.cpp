// Placeholder until the device lands; delete this file when writing the real Init and Shutdown.
#include "pc/xms/xms.h"

namespace pc::xms {
void Init() {}
void Shutdown() {}
}  // namespace pc::xms
