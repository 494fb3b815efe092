// Host keys as the PC keyboard sees them: SDL's scan codes (physical key positions, whatever the layout)
// to scan code set 1.
#pragma once
#include <SDL.h>

#include <optional>

#include "pc/chips/keyboard/keyboard.h"

namespace frontends::window {

// The set 1 key at the same position as an SDL scan code; none for keys a PC keyboard does not have.
// Pause is not a key here: it has no break code and goes through pc::keyboard::PressPause.
std::optional<pc::keyboard::Key> KeyForScancode(SDL_Scancode scancode);

}  // namespace frontends::window
