// The print and save dialogs of the options menu.
#include "program/viewer/print_save.h"

#include <cstring>

#include "program/display/display.h"
#include "pc/runtime/console.h"
#include "pc/core/interrupts.h"
#include "pc/runtime/runtime.h"
#include "program/common/state.h"
#include "program/services/fade.h"
#include "program/services/text_rows.h"
#include "program/viewer/viewer.h"

namespace {

// Asks for confirmation before printing and for a file name before saving, in boxes written
// straight into video memory. SaveArticle loops over ShowName, NameKey and EditFileName until a
// key ends the editing, then turns away device names, asks before replacing a file and calls
// SaveTo. The name travels through these steps as one string with its dot, and EditFileName keeps
// it to 8 and 3 characters, which the padding in ShowName relies on.
constexpr uint8_t kEnter = 13, kEsc = 27, kBackspace = 8;
constexpr uint8_t kBorder = 0x08;
constexpr size_t kMaxBase = 8, kMaxExtension = 3;
constexpr std::string_view kNameCharacters = "!#$%&'()-_{}~";

// A box of three rows at (column, row), 1-based: the text between two bars, the frame in grey.
void DrawBox(int column, int row, std::string_view text, uint8_t text_attribute) {
  uint16_t inner = uint16_t(text.size());
  FillCells(ScreenCell(column, row), 1, 0x08DA);
  FillCells(ScreenCell(column + 1, row), inner, 0x08C4);
  FillCells(ScreenCell(column + 1 + inner, row), 1, 0x08BF);
  FillCells(ScreenCell(column, row + 1), 1, 0x08B3);
  WriteCells(ScreenCell(column + 1, row + 1), text, text_attribute);
  FillCells(ScreenCell(column + 1 + inner, row + 1), 1, 0x08B3);
  FillCells(ScreenCell(column, row + 2), 1, 0x08C0);
  FillCells(ScreenCell(column + 1, row + 2), inner, 0x08C4);
  FillCells(ScreenCell(column + 1 + inner, row + 2), 1, 0x08D9);
}

void WaitAnyKey() {
  // An extended key arrives as 0 followed by its code; reading on past the 0 takes the code too,
  // so none is left for the next prompt.
  while (pc::con::ReadKey() == 0) {}
}

// The file exists when it opens, and also when DOS knows its attributes but will not let us read it:
// such a file is not to be replaced unasked either.
bool FileExists(const std::string& name) {
  pc::rt::File probe;
  if (pc::rt::Reset(probe, name, pc::rt::FileMode::kReadOnly)) {
    pc::rt::Close(probe);
    return true;
  }
  // DOS needs the name ended by a zero in memory it can address. The block is allocated once and
  // kept; clearing all 16 bytes and copying at most 15 leaves that zero in place.
  static pc::FarPtr area = pc::rt::StaticAlloc(16);
  if (area.IsNull()) return false;
  std::memset(pc::Ptr(area), 0, 16);
  std::memcpy(pc::Ptr(area), name.data(), name.size() < 15 ? name.size() : 15);
  pc::Regs r;
  // DOS function 43h with AL 0 reads the attributes of the file named at DS:DX and sets carry when
  // it fails.
  r.ax = 0x4300;
  r.ds = area.seg;
  r.dx = area.off;
  pc::Int(0x21, r);
  return !r.cf;
}

void ShowName(const std::string& name) {
  size_t dot = name.find('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  WriteCells(ScreenCell(34, 13), base, 0x07);
  WriteCells(ScreenCell(34 + int(base.size()), 13), std::string(kMaxBase - base.size(), '_'), 0x08);
  WriteCells(ScreenCell(42, 13), ".", 0x07);
  WriteCells(ScreenCell(43, 13), extension, 0x07);
  WriteCells(ScreenCell(43 + int(extension.size()), 13), std::string(kMaxExtension - extension.size(), '_'), 0x08);
  // The cursor stands where the next character will go: after AB at column 36, after "AB." at
  // column 43, where the extension begins.
  if (!extension.empty() || (!name.empty() && name.back() == '.')) pc::con::GotoXY(43 + int(extension.size()), 13);
  else pc::con::GotoXY(34 + int(base.size()), 13);
}

// The key of the file-name box; the dialog fades in while it waits.
uint8_t NameKey(int16_t& last_level) {
  // last_level belongs to the caller, so the fade carries on from key to key and SetBrightness
  // runs only when FadeLevel has moved.
  while (!pc::con::KeyPressed()) {
    if (FadeLevel != last_level) {
      last_level = FadeLevel;
      SetBrightness(uint8_t(last_level));
    } else {
      WaitRetrace();
    }
  }
  return ReadUpperKey();
}

bool SaveTo(const std::string& name, uint32_t size) {
  pc::rt::File file;
  if (!pc::rt::Rewrite(file, name)) return false;
  WriteCells(ScreenCell(32, 11), "  Saving . . .  ", 0x07);
  bool ok = SaveRows(file, size);
  if (!pc::rt::Close(file)) ok = false;
  return ok;
}

}  // namespace

bool EditFileName(std::string& name, uint8_t key) {
  size_t dot = name.find('.');
  bool is_name_char = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') ||
                      (key != 0 && kNameCharacters.find(char(key)) != std::string_view::npos);
  if (key == kEnter) return true;
  if (key == kBackspace) {
    if (!name.empty()) name.pop_back();
  } else if (key == kEsc) {
    if (name.empty()) return true;
    name.clear();
  } else if (is_name_char) {
    if (dot != std::string::npos) {
      if (name.size() - dot - 1 < kMaxExtension) name += char(key);
    } else if (name.size() >= kMaxBase) {
      // A ninth character opens the extension by itself: ABCDEFGH followed by T gives ABCDEFGH.T.
      name += '.';
      name += char(key);
    } else {
      name += char(key);
    }
  } else if (key == '.') {
    if (!name.empty() && dot == std::string::npos) name += '.';
  }
  return false;
}

bool IsDeviceName(std::string_view name) {
  // Only the part before the dot counts, so CON.TXT is a device too. The comparison expects
  // capitals, which the upper-cased keys of the editor supply.
  std::string_view base = name.substr(0, name.find('.'));
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CLOCK$"})
    if (base == device) return true;
  if (base.size() == 4 && (base.substr(0, 3) == "COM" || base.substr(0, 3) == "LPT") && base[3] >= '0' &&
      base[3] <= '9')
    return true;
  return false;
}

void PrintArticle(pc::FarPtr, uint32_t size) {
  pc::FarPtr block = SaveScreen(0);
  DrawBox(24, 12, "  Print - Are you sure? (Y/N)  ", 0x0C);
  uint8_t key;
  do key = ReadUpperKey();
  while (key != kEsc && key != 'N' && key != 'Y');
  // Restored before the answer is looked at, because RestoreScreen also frees the block and every
  // answer needs that.
  RestoreScreen(block, 0);
  if (key != 'Y') return;
  DrawBox(32, 12, "  Printing...  ", 0x0C);
  if (PrintRows(size)) return;
  // Starts one column further left and is two characters longer than the Printing box, so it
  // covers that one completely.
  DrawBox(31, 12, "  Print error !  ", 0x0C);
  WaitAnyKey();
}

void SaveArticle(pc::FarPtr, uint32_t size) {
  std::memset(pc::Ptr(VideoAt(0)), 0, kScreenBytes);
  ShowCursor();
  WriteCells(ScreenCell(32, 11), " Enter filename ", 0x07);
  DrawBox(32, 12, std::string(14, ' '), kBorder);
  FadeStep = 2;
  int16_t last_level = -1;
  std::string name;
  do ShowName(name);
  while (!EditFileName(name, NameKey(last_level)));

  // An empty name means the reader gave up, by Esc or by Enter in an empty box; nothing is written
  // then.
  if (!name.empty()) {
    pc::con::TextAttr = 0x07;
    bool go_on = true;
    // A device is not a file in this directory: saving there would print or vanish.
    if (IsDeviceName(name)) {
      go_on = false;
      WriteCells(ScreenCell(32, 11), "  Save error !  ", 0x8C);
      WaitAnyKey();
    } else if (FileExists(name)) {
      WriteCells(ScreenCell(32, 11), "Overwrite? (Y/N)", 0x07);
      uint8_t key;
      do key = ReadUpperKey();
      while (key != 'Y' && key != 'N');
      go_on = key == 'Y';
    }
    if (go_on && !SaveTo(name, size)) {
      WriteCells(ScreenCell(32, 11), "  Save error !  ", 0x8C);
      WaitAnyKey();
    }
  }
  FadeAndWait(-4, DropWaitingKeys);
  HideCursor();
}
