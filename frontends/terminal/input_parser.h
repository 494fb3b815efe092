// What a terminal sends when a key is pressed: plain bytes, UTF-8, control characters and the escape
// sequences of the cursor and function keys (xterm, VT220 and Linux console forms).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/chips/keyboard/keyboard.h"

namespace frontends::terminal {

struct InputEvent {
  enum class Kind { kKey, kChar, kInterrupt };
  Kind kind = Kind::kKey;
  pc::keyboard::Key key{};  // kKey: the PC key
  uint8_t ch = 0;           // kChar: a code page 437 character
  bool shift = false, ctrl = false, alt = false;
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

class InputParser {
 public:
  // Bytes as read; a sequence split across reads is kept until the rest arrives.
  std::vector<InputEvent> Feed(std::string_view bytes);
  // Nothing more arrived for a moment: what is held back was meant as typed (a lone Esc is the Esc key).
  std::vector<InputEvent> Timeout();
  bool Waiting() const { return !pending_.empty(); }

 private:
  // Parses one event from the front of pending_; returns the bytes used, 0 when incomplete.
  size_t ParseOne(std::vector<InputEvent>& out, bool alt) const;
  size_t ParseEscape(std::vector<InputEvent>& out) const;
  size_t ParseCsi(std::vector<InputEvent>& out) const;
  size_t ParseSs3(std::vector<InputEvent>& out) const;
  std::string pending_;
};

}  // namespace frontends::terminal
