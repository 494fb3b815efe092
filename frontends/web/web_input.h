// The page's keys, mouse and touches, queued by the page's script between two looks of the machine and
// handed to the PC keyboard and mouse at the next retrace.
#pragma once
#include <cstdint>

#include "pc/core/clock.h"

namespace frontends::web {

// Feeds what came since the last retrace into pc/keyboard and pc/mouse. now is the machine's time.
// True when anything came (the reader is active).
bool ApplyInput(pc::Ticks now);
// Something still waits to be fed at a later retrace (a tap's release held back).
bool InputHeldBack();
bool QuitAsked();

}  // namespace frontends::web
