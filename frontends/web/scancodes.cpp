#include "frontends/web/scancodes.h"

#include <array>

namespace frontends::web {
namespace {

struct Entry {
  std::string_view code;
  uint8_t make;
  bool extended;
};

// code            make  E0
// clang-format off
constexpr std::array kKeys{
    Entry{"Escape", 0x01, false},      Entry{"Digit1", 0x02, false},      Entry{"Digit2", 0x03, false},
    Entry{"Digit3", 0x04, false},      Entry{"Digit4", 0x05, false},      Entry{"Digit5", 0x06, false},
    Entry{"Digit6", 0x07, false},      Entry{"Digit7", 0x08, false},      Entry{"Digit8", 0x09, false},
    Entry{"Digit9", 0x0A, false},      Entry{"Digit0", 0x0B, false},      Entry{"Minus", 0x0C, false},
    Entry{"Equal", 0x0D, false},       Entry{"Backspace", 0x0E, false},   Entry{"Tab", 0x0F, false},
    Entry{"KeyQ", 0x10, false},        Entry{"KeyW", 0x11, false},        Entry{"KeyE", 0x12, false},
    Entry{"KeyR", 0x13, false},        Entry{"KeyT", 0x14, false},        Entry{"KeyY", 0x15, false},
    Entry{"KeyU", 0x16, false},        Entry{"KeyI", 0x17, false},        Entry{"KeyO", 0x18, false},
    Entry{"KeyP", 0x19, false},        Entry{"BracketLeft", 0x1A, false}, Entry{"BracketRight", 0x1B, false},
    Entry{"Enter", 0x1C, false},       Entry{"ControlLeft", 0x1D, false}, Entry{"KeyA", 0x1E, false},
    Entry{"KeyS", 0x1F, false},        Entry{"KeyD", 0x20, false},        Entry{"KeyF", 0x21, false},
    Entry{"KeyG", 0x22, false},        Entry{"KeyH", 0x23, false},        Entry{"KeyJ", 0x24, false},
    Entry{"KeyK", 0x25, false},        Entry{"KeyL", 0x26, false},        Entry{"Semicolon", 0x27, false},
    Entry{"Quote", 0x28, false},       Entry{"Backquote", 0x29, false},   Entry{"ShiftLeft", 0x2A, false},
    Entry{"Backslash", 0x2B, false},   Entry{"KeyZ", 0x2C, false},        Entry{"KeyX", 0x2D, false},
    Entry{"KeyC", 0x2E, false},        Entry{"KeyV", 0x2F, false},        Entry{"KeyB", 0x30, false},
    Entry{"KeyN", 0x31, false},        Entry{"KeyM", 0x32, false},        Entry{"Comma", 0x33, false},
    Entry{"Period", 0x34, false},      Entry{"Slash", 0x35, false},       Entry{"ShiftRight", 0x36, false},
    Entry{"NumpadMultiply", 0x37, false}, Entry{"AltLeft", 0x38, false},  Entry{"Space", 0x39, false},
    Entry{"CapsLock", 0x3A, false},    Entry{"F1", 0x3B, false},          Entry{"F2", 0x3C, false},
    Entry{"F3", 0x3D, false},          Entry{"F4", 0x3E, false},          Entry{"F5", 0x3F, false},
    Entry{"F6", 0x40, false},          Entry{"F7", 0x41, false},          Entry{"F8", 0x42, false},
    Entry{"F9", 0x43, false},          Entry{"F10", 0x44, false},         Entry{"NumLock", 0x45, false},
    Entry{"ScrollLock", 0x46, false},  Entry{"Numpad7", 0x47, false},     Entry{"Numpad8", 0x48, false},
    Entry{"Numpad9", 0x49, false},     Entry{"NumpadSubtract", 0x4A, false}, Entry{"Numpad4", 0x4B, false},
    Entry{"Numpad5", 0x4C, false},     Entry{"Numpad6", 0x4D, false},     Entry{"NumpadAdd", 0x4E, false},
    Entry{"Numpad1", 0x4F, false},     Entry{"Numpad2", 0x50, false},     Entry{"Numpad3", 0x51, false},
    Entry{"Numpad0", 0x52, false},     Entry{"NumpadDecimal", 0x53, false}, Entry{"IntlBackslash", 0x56, false},
    Entry{"F11", 0x57, false},         Entry{"F12", 0x58, false},
    Entry{"NumpadEnter", 0x1C, true},  Entry{"ControlRight", 0x1D, true}, Entry{"NumpadDivide", 0x35, true},
    Entry{"PrintScreen", 0x37, true},  Entry{"AltRight", 0x38, true},     Entry{"Home", 0x47, true},
    Entry{"ArrowUp", 0x48, true},      Entry{"PageUp", 0x49, true},       Entry{"ArrowLeft", 0x4B, true},
    Entry{"ArrowRight", 0x4D, true},   Entry{"End", 0x4F, true},          Entry{"ArrowDown", 0x50, true},
    Entry{"PageDown", 0x51, true},     Entry{"Insert", 0x52, true},       Entry{"Delete", 0x53, true},
    Entry{"MetaLeft", 0x5B, true},     Entry{"MetaRight", 0x5C, true},    Entry{"ContextMenu", 0x5D, true},
};
// clang-format on

}  // namespace

std::optional<pc::keyboard::Key> KeyForCode(std::string_view code) {
  for (const Entry& e : kKeys)
    if (e.code == code) return pc::keyboard::Key{e.make, e.extended};
  return std::nullopt;
}

}  // namespace frontends::web
