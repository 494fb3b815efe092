/*
 * Draws a box over the text screen, either to ask whether a program may run or to say that it
 * cannot run here, and waits for a key. Both public functions follow the same order: an Overlay
 * saves the screen and palette, the box and its prompt are drawn, waiting keys are dropped, and
 * the answer is read. The Overlay must exist before anything is drawn, because its destructor puts
 * back what its constructor found, on whichever path the function is left.
 */
#include "pc/firmware/dos/consent.h"

#include <array>
#include <vector>

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/core/ports.h"

namespace pc::dos {
namespace {

constexpr uint16_t kTextSeg = 0xB800;
constexpr int kScreenBytes = 4000;
constexpr int kLeft = 9, kTop = 7, kWidth = 62;  // 0-based cell of the box's corner
constexpr uint8_t kBoxAttribute = 0x4F, kKeyAttribute = 0x4E;
constexpr uint8_t kScanEsc = 0x01;

// Text is clipped at the right edge of the screen, but the row is not checked, so callers must
// keep it on the screen.
void Put(int column, int row, const std::string& text, uint8_t attribute) {
  for (size_t i = 0; i < text.size() && column + int(i) < 80; ++i) {
    uint16_t at = uint16_t((row * 80 + column + int(i)) * 2);
    Poke8(kTextSeg, at, uint8_t(text[i]));
    Poke8(kTextSeg, uint16_t(at + 1), attribute);
  }
}

// Returns exactly width characters; cutting first keeps the padding count from going below zero.
std::string Fit(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  return out + std::string(width - out.size(), ' ');
}

// Both callers pass nine lines, which fill rows 8 to 16. Their prompt goes on row kTop + 9 = 16,
// over the blank last line, so a change in the number of lines must move the prompt too.
void DrawBox(const std::vector<std::string>& lines) {
  std::string rule(kWidth - 2, '\xCD');
  Put(kLeft, kTop, "\xC9" + rule + "\xBB", kBoxAttribute);
  int row = kTop + 1;
  for (const std::string& line : lines) Put(kLeft, row++, "\xBA " + Fit(line, kWidth - 4) + " \xBA", kBoxAttribute);
  Put(kLeft, row, "\xC8" + rule + "\xBC", kBoxAttribute);
}

// The standard colours, whatever the issue did to the palette: the question must be readable.
void LoadStandardColours(std::array<uint8_t, 768>& saved) {
  Out8(0x3C7, 0);
  for (uint8_t& v : saved) v = In8(0x3C9);
  Out8(0x3C8, 0);
  for (int i = 0; i < 64; ++i) {
    // Builds a 6-bit level from a strong and a weak bit. Entry 20 has bits 4 and 2 set, giving red
    // 0x2A, green 0x15 and blue 0, which is brown.
    auto level = [i](int primary, int secondary) {
      return uint8_t(0x2A * ((i >> primary) & 1) + 0x15 * ((i >> secondary) & 1));
    };
    Out8(0x3C9, level(2, 5));
    Out8(0x3C9, level(1, 4));
    Out8(0x3C9, level(0, 3));
  }
}

void RestoreColours(const std::array<uint8_t, 768>& saved) {
  Out8(0x3C8, 0);
  for (uint8_t v : saved) Out8(0x3C9, v);
}

uint16_t ReadKey() {
  Regs r;
  r.ah = 0x00;
  Int(0x16, r);
  return r.ax;
}

// A Y typed before the question appeared must not answer it. Function 01h only looks at the
// buffer, so each key found has to be taken out by ReadKey.
void DropWaitingKeys() {
  for (;;) {
    Regs r;
    r.ah = 0x01;
    Int(0x16, r);
    if (r.zf) return;
    ReadKey();
  }
}

}  // namespace

namespace {
// Setting the mode clears the screen, so it is left out when mode 3 is already there.
void EnsureTextMode() {
  if (Peek8(kBiosDataSeg, 0x49) != 3) {
    Regs mode;
    mode.ax = 0x0003;
    Int(0x10, mode);
  }
}

// A box of the platform's over the magazine's text screen: the screen and its colours come back as they
// were when the box goes.
class Overlay {
 public:
  Overlay() {
    EnsureTextMode();
    screen_.assign(Ptr(kTextSeg, 0), Ptr(kTextSeg, 0) + kScreenBytes);
    LoadStandardColours(colours_);
  }
  ~Overlay() {
    std::copy(screen_.begin(), screen_.end(), Ptr(kTextSeg, 0));
    RestoreColours(colours_);
  }

 private:
  std::vector<uint8_t> screen_;
  std::array<uint8_t, 768> colours_{};
};
}  // namespace

void TellDesktopOnly(const std::string& label) {
  Overlay overlay;
  DrawBox({
      "This item is a program for DOS.",
      "",
      "Item:    " + label,
      "",
      "Programs run only in the desktop version of the magazine,",
      "not in a web browser.",
      "",
      "",
      "",
  });
  Put(kLeft + 2, kTop + 9, "Press any key to go back to the menu", kKeyAttribute);
  DropWaitingKeys();
  ReadKey();
}

bool AskToRun(const ProgramFacts& facts) {
  Overlay overlay;
  // The digest is cut to 32 characters: all 64 with the label would need 73 columns, and a line
  // holds 58.
  std::vector<std::string> lines = {
      "This issue wants to run a program.",
      "",
      "Item:    " + facts.label,
      "Size:    " + std::to_string(facts.size) + " bytes",
      "SHA-256: " + facts.digest.substr(0, 32),
      "",
  };
  if (facts.sandboxed) {
    lines.insert(lines.end(), {"It runs in a sandbox: no network, none of your files, and",
                               "a folder of its own that is emptied when it ends.", ""});
  } else {
    lines.insert(lines.end(), {"It runs on this computer, not in the magazine, with your",
                               "rights: it can read, change and delete your files.", ""});
  }
  DrawBox(lines);
  Put(kLeft + 2, kTop + 9, "Y = run it      N, Esc or Enter = do not run", kKeyAttribute);
  DropWaitingKeys();
  bool yes = false;
  for (;;) {
    uint16_t key = ReadKey();
    uint8_t c = uint8_t(key & 0xFF);
    if (c == 'y' || c == 'Y') {
      yes = true;
      break;
    }
    // Esc is told by its scan code in the high byte, the others by their character. Any other key
    // is ignored and the question stands.
    if (c == 'n' || c == 'N' || c == '\r' || (key >> 8) == kScanEsc) break;
  }
  return yes;
}

}  // namespace pc::dos
