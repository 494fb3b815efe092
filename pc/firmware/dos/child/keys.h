// The reader's keys, as the BIOS keyboard buffer holds them, turned into what a terminal's keyboard sends.
#pragma once
#include <vterm_keycodes.h>

#include <cstdint>

namespace pc::dos::child {

struct TerminalKey {
  enum class Kind { kNone, kCharacter, kKey };
  Kind kind = Kind::kNone;
  char32_t character = 0;  // Unicode; a control character (Ctrl+C is 03h) goes as the byte it is
  VTermKey key = VTERM_KEY_NONE;
  VTermModifier modifiers = VTERM_MOD_NONE;
};

// `key` is a word of the extended keyboard functions (INT 16h 10h: scan code high, character low, E0h in
// the character for the grey keys), `shift_flags` the byte at 0040:0017 when it was read.
TerminalKey FromBiosKey(uint16_t key, uint8_t shift_flags);

}  // namespace pc::dos::child
