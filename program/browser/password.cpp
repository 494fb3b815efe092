/*
 * Asks for a line of text in a box on a cleared screen and hands it back, either compared with a
 * string from the bank or as a key for the caller. Drawing the box starts the fade-in; the input
 * loop then shows each level while it passes keys to the editing step, and fades out before it
 * returns.
 */
#include "program/services/text_display.h"
#include "program/browser/password.h"

#include <string_view>

#include "program/bank/bank.h"
#include "program/display/display.h"
#include "pc/runtime/console.h"
#include "program/services/fade.h"
#include "program/common/state.h"
#include "program/sound/sound_system.h"

namespace {

constexpr uint8_t kBackspace = 8, kEnter = 13, kEsc = 27;

void WriteAt(int x, int y, std::string_view text, uint8_t attr) {
  pc::con::GotoXY(x, y);
  pc::con::TextAttr = attr;
  pc::con::Write(text);
}

void DiscardKeys() {
  while (pc::con::KeyPressed()) pc::con::ReadKey();
}

uint8_t UpperCase(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

void DrawBox(bool hint) {
  pc::con::TextAttr = 7;
  pc::con::ClrScr();
  ShowCursor();
  WriteAt(34, 11, "Enter Password", 7);
  const std::string line(26, char(0xC4));
  WriteAt(27, 12, "\xDA" + line + "\xBF", 8);
  WriteAt(27, 13, "\xB3", 8);
  WriteAt(28, 13, std::string(26, ' '), 7);
  WriteAt(54, 13, "\xB3", 8);
  WriteAt(27, 14, "\xC0" + line + "\xD9", 8);
  // The hint names what the block game really asks before it tells the password.
  if (hint) WriteAt(19, 15, "( Hint : Clear 30 lines in the block game )", 7);
  BuildTextPalette();
  pc::con::TextAttr = 7;
  pc::con::GotoXY(29, 13);
  FadeStep = 2;
}

std::string ReadBoxText(bool upper_case) {
  std::string text;
  int16_t last = -1;
  bool done = false;
  while (!done) {
    // The brightness is set only when the level has changed; otherwise the loop waits for a
    // retrace, so it doesn't spin freely between keys.
    if (FadeLevel != last) {
      last = FadeLevel;
      SetBrightness(uint8_t(last));
    } else {
      WaitRetrace();
    }
    if (!pc::con::KeyPressed()) continue;
    uint8_t key = pc::con::ReadKey();
    if (key == 0) {
      // An extended key arrives as 0 and then its scan code. Left unread, the code would be typed
      // as a character: Up's 0x48 as "H".
      pc::con::ReadKey();
      continue;
    }
    std::string echo = EditBoxKey(text, key, upper_case, done);
    if (!echo.empty()) pc::con::Write(echo);
  }
  DiscardKeys();
  FadeAndWait(-4);
  HideCursor();
  return text;
}

}  // namespace

// Edits the text and returns what to print so the screen keeps up with it; done is only ever set,
// so the caller must clear it first.
std::string EditBoxKey(std::string& text, uint8_t key, bool upper_case, bool& done) {
  static const std::string kRubOut = "\b \b";
  if (upper_case) key = UpperCase(key);
  switch (key) {
    case 0: return {};
    case kBackspace:
      if (text.empty()) return {};
      text.pop_back();
      return kRubOut;
    // The first Esc empties the text, rubbing out one cell per character; Esc on an empty text
    // closes the box.
    case kEsc: {
      if (text.empty()) {
        done = true;
        return {};
      }
      std::string echo;
      for (size_t i = 0; i < text.size(); ++i) echo += kRubOut;
      text.clear();
      return echo;
    }
    case kEnter: done = true; return {};
    default:
      if (key < 32 || text.size() >= kMaxTyped) return {};
      text += char(key);
      return std::string(1, char(key));
  }
}

bool AskPassword(uint32_t offset, uint32_t size) {
  PlaySoundEffect(6);
  // Cut to the length the box accepts, as a longer string could never be matched by typing.
  std::string stored = ReadBankString(offset, uint8_t(size & 0xFF)).substr(0, kMaxTyped);
  DrawBox(true);
  std::string typed = ReadBoxText(true);
  bool right = typed == stored;
  PlaySoundEffect(right ? 7 : 8);
  return right;
}

std::string AskKey() {
  DrawBox(false);
  return ReadBoxText(false);
}
