// The XMS driver behind INT 2Fh 4300h/4310h: handles, allocate, reallocate, free, move, free memory.
#pragma once

namespace pc::xms {

void Init();
void Shutdown();

}  // namespace pc::xms
