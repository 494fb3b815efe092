// Pairs the host's key presses with the characters its keyboard layout made of them, so that the PC
// keyboard gets the key's own scan code together with the character the reader actually typed.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "pc/keyboard/keyboard.h"

namespace frontends::window {

class KeyFeed {
 public:
  using DownSink = std::function<void(pc::keyboard::Key, std::optional<uint8_t> typed)>;
  using UpSink = std::function<void(pc::keyboard::Key)>;
  KeyFeed(DownSink down, UpSink up) : down_(std::move(down)), up_(std::move(up)) {}

  // A press is held back until the text it produced arrives (or the batch of host events ends).
  void KeyDown(pc::keyboard::Key key, bool shift);
  void Text(std::string_view utf8);
  void KeyUp(pc::keyboard::Key key);
  void EndBatch();

 private:
  void Flush(std::optional<uint8_t> typed);
  void TypeAlone(uint8_t ch);

  DownSink down_;
  UpSink up_;
  bool pending_ = false;
  pc::keyboard::Key pending_key_{};
  bool pending_shift_ = false;
};

}  // namespace frontends::window
