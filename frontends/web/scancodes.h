// The browser's physical key names (KeyboardEvent.code) as PC keyboard keys, scan code set 1.
#pragma once
#include <optional>
#include <string_view>

#include "pc/chips/keyboard/keyboard.h"

namespace frontends::web {

std::optional<pc::keyboard::Key> KeyForCode(std::string_view code);

}  // namespace frontends::web
