/*
 * Runs the options screen as a modal loop over text video memory. An OptionsMenu call stores the
 * caller's callbacks and enters RunMenu, which decides the usable entries, paints the stored
 * screen and waits for a key or a mouse press. Each input may move the selection, change a setting
 * or run a command; after any command but the return, the outer loop paints the screen anew.
 * Selection and EntryEnabled outlive a call, while the callbacks are dropped on return. The
 * settings are saved once, after the closing fade.
 */
#include <string_view>

#include "program/services/text_display.h"
#include "program/bank/bank.h"
#include "program/services/clock.h"
#include "program/services/mouse.h"
#include "program/display/display.h"
#include "pc/runtime/console.h"
#include "program/common/state.h"
#include "program/sound/music.h"
#include "program/sound/sound_system.h"
#include "program/options/options.h"
#include "program/bank/settings.h"
#include "program/services/text_font.h"
#include "program/services/text_rows.h"

std::array<bool, kOptionEntries + 1> EntryEnabled = {true, true, true, true, true, true,
                                                     true, true, true, true, true, true};
int Selection = 1;

namespace {

constexpr uint8_t kEsc = 27, kEnter = 13;
constexpr uint8_t kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49, kScanLeft = 0x4B, kScanRight = 0x4D,
                  kScanEnd = 0x4F, kScanDown = 0x50, kScanPgDn = 0x51;
constexpr uint8_t kHighlight = 0x4F, kDisabled = 0x08;
constexpr uint8_t kDot = 0xFA, kBlock = 0xDB;

enum Entry {
  kMusicVolume = 1,
  kEffectVolume,
  kTrack,
  kRotate,
  kMouse,
  kBrightness,
  kFont,
  kPrint,
  kSave,
  kSearch,
  kReturn
};

uint8_t* Cell(int column, int row) { return TextCellAt(column + 1, row + 1); }

void Highlight(int entry) {
  for (int column = 23; column <= 27; ++column) Cell(column, 7 + entry)[1] = kHighlight;
}

// Takes both bytes from the stored screen, so no copy of the old colours has to be kept. Entry 1
// lies on row 8, and its column 23 starts at byte 8 * 160 + 46 = 1326.
void RestoreHighlighted(int entry) {
  const auto& screen = OptionsScreen();
  for (int column = 23; column <= 27; ++column) {
    size_t at = size_t((7 + entry) * 160 + column * 2);
    Cell(column, 7 + entry)[0] = screen[at];
    Cell(column, 7 + entry)[1] = screen[at + 1];
  }
}

void DrawBar(int from, int row, int cells, int value) {
  for (int k = 1; k <= cells; ++k) Cell(from + k - 1, row)[0] = value >= k ? kBlock : kDot;
}

void DrawSwitch(int from, int row, bool on) {
  static constexpr std::string_view kOff = "OFF/on", kOn = "off/ON";
  static constexpr uint8_t kOffAttr[6] = {0x0F, 0x0F, 0x0F, 0x07, 0x07, 0x07};
  static constexpr uint8_t kOnAttr[6] = {0x07, 0x07, 0x07, 0x07, 0x0F, 0x0F};
  for (int i = 0; i < 6; ++i) {
    Cell(from + i, row)[0] = uint8_t((on ? kOn : kOff)[size_t(i)]);
    Cell(from + i, row)[1] = (on ? kOnAttr : kOffAttr)[i];
  }
}

// A name centred in a field of dots.
void DrawName(int from, int row, int cells, std::string_view name) {
  for (int i = 0; i < cells; ++i) {
    Cell(from + i, row)[0] = kDot;
    Cell(from + i, row)[1] = 0x08;
  }
  if (name.size() > size_t(cells)) name = name.substr(0, size_t(cells));
  // An odd spare cell goes to the right: a 9-letter name in 30 cells has 10 dots before it and 11
  // after.
  int start = (cells - int(name.size())) / 2;
  for (size_t i = 0; i < name.size(); ++i) {
    Cell(from + start + int(i), row)[0] = uint8_t(name[i]);
    Cell(from + start + int(i), row)[1] = 0x07;
  }
}

uint16_t TuneCount() { return IssueTable.TuneCount; }

// The tune whose name is on the screen. RunMenu compares it with CurrentTune while it waits, so a
// change made elsewhere shows without a key.
int DrawnTune = -1;

void DrawTuneName() {
  std::string_view name;
  if (CurrentTune >= 0 && CurrentTune < TuneCount() && size_t(CurrentTune) < IssueTable.Tunes.size())
    name = IssueTable.Tunes[size_t(CurrentTune)].Display;
  DrawName(25, 21, 30, name);
  DrawnTune = CurrentTune;
}

void DrawValues() {
  DrawBar(40, 8, 16, MusicVolume);
  DrawBar(40, 9, 16, EffectVolume);
  DrawSwitch(43, 11, AutoNextTune);
  DrawSwitch(44, 12, MouseSupport);
  DrawBar(41, 13, 15, Brightness);
  DrawName(41, 14, 8, FontName(TextFont));
  DrawTuneName();
}

void ApplyBrightness() {
  BuildTextPalette();
  SetPalette(WorkPalette);
}

void ChangeFont(int step) {
  TextFont = int16_t((TextFont + step) % kFontCount);
  LoadTextFont();
  SetTextFont();
}

// One back is passed as count - 1, because % of a negative number would stay negative. With 5
// tunes, left from tune 0 gives (0 + 4) % 5 = 4. An empty table returns before the division.
void ChangeTune(int step) {
  uint16_t count = TuneCount();
  if (count == 0) return;
  CurrentTune = int16_t((CurrentTune + step) % count);
  PlayCurrentTune();
}

enum class Change { kLeft, kRight, kEnter };

// The arrows stop at the ends of a range, while Enter goes round: a volume of 16 becomes 17 % 17 =
// 0. The two switches flip on any of the three.
void ChangeValue(int entry, Change change) {
  switch (entry) {
    case kMusicVolume:
    case kEffectVolume: {
      uint8_t& v = entry == kMusicVolume ? MusicVolume : EffectVolume;
      if (change == Change::kLeft) {
        if (v > 0) --v;
      } else if (change == Change::kRight) {
        if (v < 16) ++v;
      } else {
        v = uint8_t((v + 1) % 17);
      }
      if (entry == kMusicVolume) {
        ApplyMusicVolume();
      } else {
        ApplyEffectVolume();
        PlaySoundEffect(12);
      }
      break;
    }
    case kTrack: ChangeTune(change == Change::kLeft ? TuneCount() - 1 : 1); break;
    case kRotate: AutoNextTune = !AutoNextTune; break;
    case kMouse: MouseSupport = !MouseSupport; break;
    case kBrightness:
      if (change == Change::kLeft) {
        if (Brightness > 0) --Brightness;
      } else if (change == Change::kRight) {
        if (Brightness < 15) ++Brightness;
      } else {
        Brightness = int16_t((Brightness + 1) % 16);
      }
      ApplyBrightness();
      break;
    case kFont: ChangeFont(change == Change::kLeft ? kFontCount - 1 : 1); break;
    default: break;
  }
}

// Sets the brightness only when the fade has moved since the last call; otherwise it waits for the
// retrace, which paces the loops that call it.
void ApplyLevel(int16_t& last) {
  if (FadeLevel != last) {
    last = FadeLevel;
    SetBrightness(uint8_t(last));
  } else {
    WaitRetrace();
  }
}

// Everything is painted after the screen is blacked out. The grey of disabled entries goes on
// before the highlight, which shares columns 23 to 27 with it.
void DrawMenu(int16_t& last) {
  MouseClear();
  BlackOut();
  const auto& screen = OptionsScreen();
  uint8_t* video = TextCellAt(1, 1);
  for (size_t i = 0; i < screen.size(); ++i) video[i] = screen[i];
  DrawElapsedClock();
  for (int entry = 1; entry <= kOptionEntries; ++entry) {
    if (EntryEnabled[size_t(entry)]) continue;
    for (int column = 23; column <= 56; ++column) Cell(column, 7 + entry)[1] = kDisabled;
  }
  BuildTextPalette();
  // The screen is black whatever level the caller left (a menu leaves 64): the fade starts from there.
  FadeLevel = 2;
  FadeStep = 2;
  last = 2;
  Highlight(Selection);
}

// Keys typed during the fade are thrown away, so they do not reach the save action that follows.
void FadeOutDroppingKeys() {
  FadeStep = -4;
  while (FadeLevel != 2) {
    SetBrightness(uint8_t(FadeLevel));
    while (pc::con::KeyPressed()) pc::con::ReadKey();
  }
}

// Enter on a command entry. Returns true when the menu is to be drawn anew.
// What the caller's entries run (the viewer's print and save, the browser's search); set for one call.
ArticleActions article_actions;
MenuSearch menu_search = nullptr;

// The meters are emptied first because the loop that moves them stands still while a callback
// runs. Return acts through key: set to Esc, it ends both loops of RunMenu as the real key would.
bool RunCommand(int entry, uint8_t& key, pc::FarPtr buffer, uint32_t size, const bank::MenuRecord* menu) {
  switch (entry) {
    case kPrint:
      ClearLevelMeters();
      if (article_actions.print) article_actions.print(buffer, size);
      return true;
    case kSave:
      ClearLevelMeters();
      FadeOutDroppingKeys();
      if (article_actions.save) article_actions.save(buffer, size);
      return true;
    case kSearch:
      ClearLevelMeters();
      if (menu && menu_search) menu_search(*menu);
      return true;
    case kReturn: key = kEsc; return false;
    default: return false;
  }
}

void RunMenu(pc::FarPtr buffer, uint32_t size, const bank::MenuRecord* menu) {
  if (OptionsLocked) return;
  EntryEnabled[kPrint] = EntryEnabled[kSave] = !buffer.IsNull() && size != 0;
  EntryEnabled[kSearch] = menu != nullptr;
  // The selection kept from the last call may be disabled now. Entry 1 is a sound fallback, as it
  // is not among the three switched above.
  if (!EntryEnabled[size_t(Selection)]) Selection = 1;
  int selected = Selection;
  uint8_t key = 0;
  int16_t last = 2;
  do {
    DrawMenu(last);
    bool redraw = false;
    do {
      DrawValues();
      do {
        DrawElapsedClock();
        DrawLevelMeters(ChannelLevels);
        if (CurrentTune != DrawnTune) DrawTuneName();
        if (MouseMoved || MouseSupport) {
          MouseShow();
          MouseMoved = false;
        }
        ApplyLevel(last);
      } while (!pc::con::KeyPressed() && !LeftPress && !RightPress);
      MouseHide();

      key = 0;
      uint8_t scan = 0;
      if (pc::con::KeyPressed()) {
        key = pc::con::ReadKey();
        if (key == 0) scan = pc::con::ReadKey();
      } else if (LeftPress) {
        int entry = OptionEntryAt(MousePressX, MousePressY);
        if (entry != 0 && EntryEnabled[size_t(entry)]) {
          selected = entry;
          key = kEnter;
        }
        // Cleared by hand, or the same press would be taken again. MouseMoved brings the pointer
        // back in the next wait even with MouseSupport off.
        LeftPress = false;
        MouseMoved = true;
      } else if (RightPress) {
        key = kEsc;
        RightPress = false;
        MouseMoved = true;
      }

      if (key == 0) {
        switch (scan) {
          case kScanHome:
          case kScanPgUp: selected = MoveOptionSelection(selected, OptionsMove::kHome, EntryEnabled); break;
          case kScanEnd:
          case kScanPgDn: selected = MoveOptionSelection(selected, OptionsMove::kEnd, EntryEnabled); break;
          case kScanUp: selected = MoveOptionSelection(selected, OptionsMove::kUp, EntryEnabled); break;
          case kScanDown: selected = MoveOptionSelection(selected, OptionsMove::kDown, EntryEnabled); break;
          case kScanLeft:
            if (EntryEnabled[size_t(Selection)]) ChangeValue(Selection, Change::kLeft);
            break;
          case kScanRight:
            if (EntryEnabled[size_t(Selection)]) ChangeValue(Selection, Change::kRight);
            break;
          default: break;
        }
      } else if (key >= '1' && key <= '9' && EntryEnabled[size_t(key - '0')]) {
        selected = key - '0';
      }

      if (selected != Selection) {
        StopSoundEffect(3);
        PlaySoundEffect(3);
        // The old highlight has to be removed while Selection still names it.
        RestoreHighlighted(Selection);
        Selection = selected;
        Highlight(Selection);
      }
      // Comes after the move, so a click selects its entry and acts on it in the same pass.
      if (key == kEnter && EntryEnabled[size_t(Selection)]) {
        if (Selection <= kFont) ChangeValue(Selection, Change::kEnter);
        else redraw = RunCommand(Selection, key, buffer, size, menu);
      }
    } while (!redraw && key != kEsc);
  } while (key != kEsc);

  FadeStep = -4;
  do {
    DrawLevelMeters(ChannelLevels);
    ApplyLevel(last);
  } while (FadeStep != 0);
  SaveSettings();
}

}  // namespace

void EnableAllOptions() { EntryEnabled.fill(true); }

// Up is a step of 10 in a ring of 11, so the remainder is not taken of a negative number: from 1
// it gives (0 + 10) % 11 + 1 = 11. Disabled entries are stepped over, and after 11 tries the
// search is back at its start. Home and End do not look at enabled; RunMenu leaves entries 1 and
// 11 as they are.
int MoveOptionSelection(int selection, OptionsMove move, const std::array<bool, kOptionEntries + 1>& enabled) {
  switch (move) {
    case OptionsMove::kHome: return 1;
    case OptionsMove::kEnd: return kOptionEntries;
    case OptionsMove::kUp:
    case OptionsMove::kDown: {
      int step = move == OptionsMove::kUp ? kOptionEntries - 1 : 1;
      int s = selection;
      for (int tries = 0; tries < kOptionEntries; ++tries) {
        s = (s - 1 + step) % kOptionEntries + 1;
        if (enabled[size_t(s)]) return s;
      }
      return selection;
    }
  }
  return selection;
}

// Turns pixels into cells counted from 1, so entry 1 is on row 9 here but on row 8 for Cell. A
// press at y = 64 gives row 9 and entry 1; y = 151 gives row 19 and entry 11.
int OptionEntryAt(uint16_t press_x, uint16_t press_y) {
  int column = press_x / 8 + 1, row = press_y / 8 + 1;
  if (column >= 24 && column < 55 && row >= 9 && row < 20) return row - 8;
  return 0;
}

void OptionsMenu(pc::FarPtr buffer, uint32_t size, ArticleActions actions) {
  article_actions = actions;
  RunMenu(buffer, size, nullptr);
  article_actions = {};
}

// The null buffer disables print and save, and the menu's address enables search.
void OptionsMenu(const bank::MenuRecord& menu, MenuSearch search) {
  menu_search = search;
  RunMenu(pc::FarPtr{}, 0, &menu);
  menu_search = nullptr;
}
