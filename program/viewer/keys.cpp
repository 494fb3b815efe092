// The viewer's keys and mouse buttons, and the line input of the search prompt.
#include "program/services/mouse.h"
#include "pc/runtime/console.h"
#include "program/viewer/viewer.h"

namespace {

uint8_t Upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c; }

constexpr uint8_t kEnter = 13, kEsc = 27, kBackspace = 8, kF1 = 0x3B;

}  // namespace

uint8_t KeyChar = 0;
uint8_t KeyScan = 0;
bool KeyEvent = false;

void DropWaitingKeys() {
  while (pc::con::KeyPressed()) pc::con::ReadKey();
}

// An extended key arrives as 0 followed by its scan code, F1 as 0 and then 0x3B. Keys still
// waiting are dropped, so auto-repeat does not queue up.
void ReadViewerKey() {
  KeyChar = Upper(pc::con::ReadKey());
  KeyScan = KeyChar == 0 ? pc::con::ReadKey() : 0;
  DropWaitingKeys();
  KeyEvent = true;
}

// A waiting key goes first and leaves the mouse presses for a later call. With both buttons
// pressed, the right one's F1 replaces Enter and both presses are used up. Clicks do not set
// KeyEvent.
void PollViewerKey() {
  if (pc::con::KeyPressed()) return ReadViewerKey();
  if (LeftPress) {
    KeyChar = kEnter;
    KeyScan = 0;
    LeftPress = false;
  }
  if (RightPress) {
    KeyChar = 0;
    KeyScan = kF1;
    RightPress = false;
  }
}

void PollHitKey() {
  if (pc::con::KeyPressed()) return ReadViewerKey();
  if (LeftPress) {
    KeyChar = 'N';
    KeyScan = 0;
    LeftPress = false;
  }
  if (RightPress) {
    KeyChar = kEsc;
    KeyScan = 0;
    RightPress = false;
  }
}

// The scan code of an extended key is read away here, or the next call would take it for a typed
// character.
uint8_t ReadUpperKey() {
  uint8_t c = Upper(pc::con::ReadKey());
  if (c == 0) pc::con::ReadKey();
  return c;
}

std::string ReadLine(size_t max_length) {
  std::string line;
  while (true) {
    uint8_t c = ReadUpperKey();
    if (c == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        pc::con::Write("\b \b");
      }
    } else if (c == kEnter) {
      return line;
    } else if (c == kEsc) {
      // Esc clears typed text and stays in the prompt; on an empty line it returns the same empty
      // string as Enter.
      if (line.empty()) return line;
      for (size_t i = line.size(); i > 0; --i) pc::con::Write("\b \b");
      line.clear();
    } else if (c >= 32 && line.size() < max_length) {
      line += char(c);
      pc::con::Write(std::string_view(reinterpret_cast<const char*>(&c), 1));
    }
  }
}
