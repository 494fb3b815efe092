// The BIOS services beside video: the data area, INT 08h (tick count), INT 09h (scan codes into the
// keyboard buffer and shift state), INT 16h and INT 1Ah.
#pragma once

namespace pc::bios {

void Init();
void Shutdown();

}  // namespace pc::bios
