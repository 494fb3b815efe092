#include "frontends/window/key_feed.h"

#include <string>

#include "pc/host/cp437/cp437.h"

namespace frontends::window {
namespace {
// Characters that no key of a US board types still need a key to travel with; the extra key of
// European boards is where such characters live.
constexpr pc::keyboard::Key kNationalKey{0x56, false};
}  // namespace

void KeyFeed::KeyDown(pc::keyboard::Key key, bool shift, bool may_type, uint64_t now_ms) {
  Release(std::nullopt);
  if (!may_type) {
    down_(key, std::nullopt);
    return;
  }
  pending_ = true;
  pending_released_ = false;
  pending_key_ = key;
  pending_shift_ = shift;
  pending_since_ms_ = now_ms;
}

void KeyFeed::Text(std::string_view utf8) {
  std::optional<std::string> cp437 = pc::cp437::FromUtf8(utf8);
  if (!cp437 || cp437->empty()) {
    Release(std::nullopt);
    return;
  }
  size_t first = 0;
  if (pending_) {
    uint8_t ch = uint8_t((*cp437)[0]);
    auto us = pc::keyboard::StrokeForChar(ch);
    bool as_us_layout = us && us->key == pending_key_ && us->shift == pending_shift_;
    Release(as_us_layout ? std::nullopt : std::optional<uint8_t>(ch));
    first = 1;
  }
  // Text with no press of its own (an input method, a dead key followed by one it cannot combine with).
  for (size_t i = first; i < cp437->size(); ++i) TypeAlone(uint8_t((*cp437)[i]));
}

void KeyFeed::KeyUp(pc::keyboard::Key key) {
  if (pending_ && !pending_released_ && key == pending_key_) {
    pending_released_ = true;  // a quick tap: the text may still be on its way
    return;
  }
  Release(std::nullopt);
  up_(key);
}

void KeyFeed::EndBatch(uint64_t now_ms) {
  if (pending_ && now_ms - pending_since_ms_ >= kTextWaitMs) Release(std::nullopt);
}

void KeyFeed::Release(std::optional<uint8_t> typed) {
  if (!pending_) return;
  pending_ = false;
  down_(pending_key_, typed);
  if (pending_released_) up_(pending_key_);
}

void KeyFeed::TypeAlone(uint8_t ch) {
  auto us = pc::keyboard::StrokeForChar(ch);
  pc::keyboard::Key key = us ? us->key : kNationalKey;
  down_(key, ch);
  up_(key);
}

}  // namespace frontends::window
