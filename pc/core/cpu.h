// The processor as a real-mode program's flags test sees it.
#pragma once

namespace pc::cpu {

// True when FLAGS bits 12..14 can be set (an 80386 or later).
bool Is386OrBetter();

}  // namespace pc::cpu
