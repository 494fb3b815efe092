// Pairs the host's key presses with the characters its keyboard layout made of them, so that the PC
// keyboard gets the key's own scan code together with the character the reader actually typed.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "pc/chips/keyboard/keyboard.h"

namespace frontends::window {

class KeyFeed {
 public:
  using DownSink = std::function<void(pc::keyboard::Key, std::optional<uint8_t> typed)>;
  using UpSink = std::function<void(pc::keyboard::Key)>;
  // How long a press may wait for its text (an input method sends it a little later).
  static constexpr uint64_t kTextWaitMs = 25;

  KeyFeed(DownSink down, UpSink up) : down_(std::move(down)), up_(std::move(up)) {}

  // may_type: the key can make text (the host's layout gives it a character and no Ctrl is held). Such
  // a press is held back until its text arrives or kTextWaitMs pass; any other goes through at once.
  void KeyDown(pc::keyboard::Key key, bool shift, bool may_type, uint64_t now_ms);
  void Text(std::string_view utf8);
  void KeyUp(pc::keyboard::Key key);
  // The end of one batch of host events: a held-back press whose time is up goes without text.
  void EndBatch(uint64_t now_ms);
  // Everything held back goes now (the window lost the keyboard, the Pause key).
  void Flush() { Release(std::nullopt); }
  bool Pending() const { return pending_; }  // a press waits for its text

 private:
  void Release(std::optional<uint8_t> typed);
  void TypeAlone(uint8_t ch);

  DownSink down_;
  UpSink up_;
  bool pending_ = false;
  bool pending_released_ = false;  // let go before its text came
  pc::keyboard::Key pending_key_{};
  bool pending_shift_ = false;
  uint64_t pending_since_ms_ = 0;
};

}  // namespace frontends::window
