// Placeholder until the device lands; delete this file when writing the real Init and Shutdown.
#include "pc/dos/dos.h"

namespace pc::dos {
void Init() {}
void Shutdown() {}
}  // namespace pc::dos
