// The run-time library's start: DOS calls it when it has loaded the program, as a real program's
// entry code runs its library's initialisation before the main procedure.
#pragma once
#include <cstdint>

#include "pc/core/memory.h"

namespace pc::rt::detail {

void StartUp();
void Shutdown();

// Where file names wait for DOS, in the static data.
constexpr uint32_t kFileNameBufferBytes = 1024;
FarPtr FileNameBuffer();

}  // namespace pc::rt::detail
