// BrowseMenu: one display cycle per return to the menu (screen, marks, ticker and fade rebuilt from the
// bank), and in it the input loop, paced by the vertical retrace.
#include <array>
#include <string>
#include <vector>

#include "program/bank/bank.h"
#include "program/browser/browser.h"
#include "program/services/clock.h"
#include "program/services/fade.h"
#include "program/browser/menu_keys.h"
#include "program/services/mouse.h"
#include "program/services/text_display.h"
#include "program/browser/password.h"
#include "program/browser/program.h"
#include "program/browser/ticker.h"
#include "program/display/display.h"
#include "program/forms/forms.h"
#include "program/game/game.h"
#include "pc/runtime/console.h"
#include "pc/runtime/place_note.h"
#include "program/pictures/pictures.h"
#include "program/quiz/quiz.h"
#include "program/common/place.h"
#include "program/common/state.h"
#include "program/sound/sound_system.h"
#include "program/options/options.h"
#include "program/viewer/search.h"
#include "program/bank/settings.h"
#include "program/viewer/viewer.h"

namespace {

using Kind = bank::ItemKind;

constexpr uint8_t kHighlightAttribute = 15, kMarkAttribute = 7, kTitleEnd = 255;
constexpr uint16_t kTickerAt = 32768;  // the ticker passes through the upper half of WorkBuffer
constexpr uint16_t kTickerChunk = 32000;
constexpr uint16_t kMaxScreenBytes = 32000;
constexpr char kStatusText[] = "  Press F1 for Options";

uint8_t* Video(int column, int row) { return TextCellAt(column, row); }

// One call of BrowseMenu.
struct MenuCall {
  const MenuRecord& menu;
  pc::FarPtr visits;
  int current = 1, selected = 1;
  bool fade = true;
  bool idle_played = false;
  int16_t last_level = 2;
  std::vector<uint8_t> ticker;
  TickerState ticker_state;

  int Left() const { return menu.LeftCount; }
  int Right() const { return menu.RightCount; }
  int Count() const { return Left() + Right(); }
  bool IsLeft(int n) const { return n <= Left(); }
  int Row(int n) const { return IsLeft(n) ? menu.FirstRow + n - 1 : menu.FirstRow + (n - Left()) - 1; }
  int X(int n) const { return IsLeft(n) ? menu.LeftX : menu.RightX; }
  int Width(int n) const { return IsLeft(n) ? menu.LeftWidth : menu.RightWidth; }
  Kind KindOf(int n) const { return menu.KindOf(n); }
};

bool RowOnScreen(int row) { return row >= 1 && row <= 25; }

void ShowMarks(const MenuCall& m) {
  for (int n = 1; n <= m.Count(); ++n) {
    if (!Visited(m.visits, n) || !RowOnScreen(m.Row(n)) || m.X(n) + 2 > 80) continue;
    Video(m.X(n) + 2, m.Row(n))[1] = kMarkAttribute;
  }
}

void LightCells(int row, int from, int count) {
  for (int i = 0; i < count && from + i <= 80; ++i) {
    uint8_t* cell = Video(from + i, row);
    if (cell[0] == kTitleEnd) break;
    cell[1] = kHighlightAttribute;
  }
}

void Highlight(const MenuCall& m, int n) {
  int row = m.Row(n), x = m.X(n);
  if (!RowOnScreen(row) || x < 1 || x > 80) return;
  Video(x, row)[1] = kHighlightAttribute;
  LightCells(row, x + 4, m.Width(n) - 4);
  // A one-column menu's description area beside it lights up with the item.
  if (m.Right() == 0 && m.menu.RightX >= 1) {
    for (int i = 0; i < m.menu.RightWidth && m.menu.RightX + i <= 80; ++i)
      Video(m.menu.RightX + i, row)[1] = kHighlightAttribute;
  }
}

void RestoreRow(int row) {
  if (!RowOnScreen(row)) return;
  const uint8_t* from = pc::Ptr(WorkBuffer) + (row - 1) * 160;
  uint8_t* to = Video(1, row);
  for (int i = 0; i < 160; ++i) to[i] = from[i];
}

void AdvanceTicker(MenuCall& m) {
  std::array<uint8_t, 160> row{};
  if (!TickerStep(m.ticker, m.ticker_state, row)) return;
  uint8_t* to = Video(1, 25);
  for (size_t i = 0; i < row.size(); ++i) to[i] = row[i];
}

void LoadTicker(MenuCall& m) {
  m.ticker.clear();
  uint32_t size = m.menu.TickerSize;
  if (size == 0) return;
  SeekBank(m.menu.TickerOffset);
  RequireBankBytes(size);
  pc::FarPtr buffer{kTickerAt, WorkBuffer.seg};
  m.ticker.reserve(size);
  for (uint32_t remaining = size; remaining > 0;) {
    uint16_t chunk = uint16_t(remaining > kTickerChunk ? kTickerChunk : remaining);
    ReadBank(buffer, chunk);
    m.ticker.insert(m.ticker.end(), pc::Ptr(buffer), pc::Ptr(buffer) + chunk);
    remaining -= chunk;
  }
}

// The display cycle: the screen from the bank, the clock, the marks, the ticker, the fade.
void DrawMenuScreen(MenuCall& m) {
  MouseClear();
  // Walking back to the reader's place after a restart: the reader waits for the new data, not a fade.
  bool quick = Resuming();
  if (m.fade) {
    if (!quick) {
      FadeAndWait(-4);
      BlackOut();
    }
    uint8_t* video = pc::Ptr(pc::FarPtr{0, pc::kTextVideoSeg});
    for (int i = 0; i < 4000; ++i) video[i] = 0;
  }
  uint16_t screen_bytes = uint16_t(m.menu.Size[0] > kMaxScreenBytes ? kMaxScreenBytes : m.menu.Size[0]);
  SeekBankItem(m.menu.Offset[0], 0, m.menu.Size[0]);
  ReadBank(WorkBuffer, screen_bytes);
  Unscramble(WorkBuffer, screen_bytes);
  uint8_t* screen = pc::Ptr(WorkBuffer);
  for (int i = 0; i < 80; ++i) {
    screen[2 * i] = i < int(sizeof kStatusText) - 1 ? uint8_t(kStatusText[i]) : ' ';
    screen[2 * i + 1] = 7;
  }
  uint8_t* video = pc::Ptr(pc::FarPtr{0, pc::kTextVideoSeg});
  for (uint16_t i = 0; i < screen_bytes; ++i) video[i] = screen[i];
  DrawElapsedClock();
  ShowMarks(m);
  LoadTicker(m);
  if (m.fade && quick) {
    BuildTextPalette();
    FadeLevel = 64;
    FadeStep = 0;
    m.last_level = 64;
    SetBrightness(64);
  } else if (m.fade) {
    BuildTextPalette();
    FadeStep = 2;
    m.last_level = 2;
  } else {
    m.fade = true;
  }
  Highlight(m, m.current);
  m.idle_played = false;
  m.ticker_state = TickerState{};
}

void ApplyLevel(MenuCall& m) {
  if (FadeLevel != m.last_level) {
    m.last_level = FadeLevel;
    SetBrightness(uint8_t(m.last_level));
  } else {
    WaitRetrace();
  }
}

// The ticker goes on while the menu fades: each step of it comes before the level is shown.
void FadeOutWithTicker(MenuCall& m) {
  FadeStep = -4;
  while (FadeStep != 0) {
    AdvanceTicker(m);
    SetBrightness(uint8_t(FadeLevel));
  }
}

uint8_t UpperCase(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

// Waits, frame by frame, for a key or a button, and gives the input.
int WaitForInput(MenuCall& m) {
  TickCount = 0;
  for (;;) {
    DrawElapsedClock();
    AdvanceTicker(m);
    if (!m.idle_played && TickCount >= IssueTable.IdleTicks) {
      PlaySoundEffect(5);
      TickCount = 0;
      m.idle_played = true;
    }
    if (MouseMoved || MouseSupport) {
      MouseShow();
      MouseMoved = false;
    }
    ApplyLevel(m);
    if (pc::con::KeyPressed() || LeftPress || RightPress) break;
  }
  MouseHide();
  if (pc::con::KeyPressed()) {
    uint8_t key = pc::con::ReadKey();
    if (key == 0) return kExtended + pc::con::ReadKey();
    return UpperCase(key);
  }
  if (LeftPress) {
    MenuGeometry g{m.Left(),         m.Right(),     m.menu.FirstRow,  m.menu.LeftX,
                   m.menu.LeftWidth, m.menu.RightX, m.menu.RightWidth};
    MenuHit hit = HitTestMenu(g, MousePressX, MousePressY);
    LeftPress = false;
    MouseMoved = true;
    if (hit.item != 0) m.selected = hit.item;
    return hit.input;
  }
  RightPress = false;
  MouseMoved = true;
  return kInputEsc;
}

void MoveHighlight(MenuCall& m) {
  StopSoundEffect(3);
  PlaySoundEffect(3);
  RestoreRow(m.Row(m.current));
  ShowMarks(m);
  m.current = m.selected;
  PlaceHighlighted(m.current);
  Highlight(m, m.current);
}

void ShowPictureOf(uint32_t offset, uint32_t size, char which) {
  PlacePicture(which);
  if (LoadPicture(offset, size)) {
    ResumeArrived();  // a restart that came back to this picture stands here
    ViewPicture();
  }
  PlacePicture(0);
  SetTextMode();
  PrepareTextDisplay();
  BlackOut();
}

// The forms and the quiz: their data unscrambled in WorkBuffer, the cursor shown while they run.
void RunFormItem(Kind kind, uint32_t size) {
  uint16_t bytes = uint16_t(size > 0xFFFF ? 0xFFFF : size);
  ReadBank(WorkBuffer, bytes);
  Unscramble(WorkBuffer, bytes);
  ShowCursor();
  uint16_t rows = uint16_t(size / 160);
  // A restart on new data while the reader fills a form would lose the answers typed so far.
  pc::rt::HoldRestarts(true);
  switch (kind) {
    case Kind::kVotingForm: VotingForm(WorkBuffer); break;
    case Kind::kQuiz: RunQuiz(WorkBuffer); break;
    case Kind::kApplicationForm: ApplicationForm(WorkBuffer, rows); break;
    case Kind::kReaderForm: ReaderForm(WorkBuffer, rows); break;
    default: break;
  }
  pc::rt::HoldRestarts(false);
  HideCursor();
  FadeLevel = 64;
  FadeAndWait(-4);
  if (kind == Kind::kReaderForm) {
    ShowPicture(IssueTable.ReaderFormPicture.offset, IssueTable.ReaderFormPicture.size);
    SetTextMode();
  }
  PrepareTextDisplay();
}

void BeforeActions(const MenuRecord& menu, int n) {
  size_t i = size_t(n - 1);
  if (menu.SoundBefore[i] != 0) PlaySoundEffect(LoadSoundEffect(menu.SoundBefore[i]));
  if (menu.PictureBeforeOffset[i] != 0) ShowPictureOf(menu.PictureBeforeOffset[i], menu.PictureBeforeSize[i], 'b');
}

void AfterActions(const MenuRecord& menu, int n) {
  size_t i = size_t(n - 1);
  if (menu.SoundAfter[i] != 0) PlaySoundEffect(LoadSoundEffect(menu.SoundAfter[i]));
  if (menu.PictureAfterOffset[i] != 0) ShowPictureOf(menu.PictureAfterOffset[i], menu.PictureAfterSize[i], 'a');
}

bool NeedsSeek(Kind kind) {
  switch (kind) {
    case Kind::kArticle:
    case Kind::kPlainArticle:
    case Kind::kSectionArticle:
    case Kind::kVotingForm:
    case Kind::kQuiz:
    case Kind::kProgram:
    case Kind::kApplicationForm:
    case Kind::kReaderForm:
    case Kind::kKeyedArticle: return true;
    default: return false;
  }
}

// The item's name as the reader saw it on the menu screen, for questions the platform asks about it.
std::string ItemLabel(const MenuCall& m, int n) {
  std::string label;
  int row = m.Row(n);
  if (!RowOnScreen(row)) return label;
  for (int column = m.X(n) + 4; column < m.X(n) + m.Width(n) && column >= 1 && column <= 80; ++column) {
    uint8_t c = Video(column, row)[0];
    if (c == kTitleEnd) break;
    label += char(c < 0x20 ? ' ' : c);
  }
  while (!label.empty() && label.back() == ' ') label.pop_back();
  size_t first = label.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : label.substr(first);
}

// What a restart opens again by itself: nothing that asks the reader a question first or runs a program.
bool OpensOnResume(Kind kind) {
  switch (kind) {
    case Kind::kMenu:
    case Kind::kLockedMenu:
    case Kind::kArticle:
    case Kind::kPlainArticle:
    case Kind::kSectionArticle:
    case Kind::kVotingForm:
    case Kind::kQuiz:
    case Kind::kApplicationForm:
    case Kind::kReaderForm: return true;
    default: return false;
  }
}

// Runs item n; returns true when the item leaves the menu (an exit item). resumed: opened again by a
// restart, which skips what the reader already went through (the before-actions, the password).
bool RunItem(MenuCall& m, int n, bool resumed) {
  const MenuRecord& menu = m.menu;
  Kind kind = m.KindOf(n);
  std::string label = kind == Kind::kProgram ? ItemLabel(m, n) : std::string();
  size_t i = size_t(n - 1);
  uint32_t o = menu.Offset[size_t(n)], z = menu.Size[size_t(n)];
  if (kind != Kind::kLockedMenu && !resumed) {
    BeforeActions(menu, n);
    TriggerEffect = menu.TriggerSound[i] != 0 ? LoadSoundEffect(menu.TriggerSound[i]) : 0;
  }
  if (NeedsSeek(kind)) SeekBank(o);
  switch (kind) {
    case Kind::kMenu: {
      MenuRecord sub;
      ReadMenuRecord(o, sub);
      BrowseMenu(sub, SubMenuTable(m.visits, n));
      break;
    }
    case Kind::kLockedMenu:
      if (resumed || AskPassword(o, z)) {
        if (!resumed) BeforeActions(menu, n);
        MenuRecord sub;
        ReadMenuRecord(o + z, sub);
        BrowseMenu(sub, SubMenuTable(m.visits, n));
        AfterActions(menu, n);
      }
      break;
    case Kind::kArticle:
      ReadTextScreen(WorkBuffer, z);
      ViewArticle(WorkBuffer, z, nullptr, menu.TriggerRow[i]);
      break;
    case Kind::kPlainArticle:
      ReadCharScreen(WorkBuffer, z);
      ViewArticle(WorkBuffer, 2 * z, nullptr, menu.TriggerRow[i]);
      break;
    case Kind::kSectionArticle: {
      uint8_t section = ReadSectionText(z);
      // Section numbers outside 1..4 show the article without a section table.
      const SectionTable* table = section >= 1 && section <= 4 ? &IssueTable.Sections[section - 1] : nullptr;
      ViewArticle(WorkBuffer, z, table, menu.TriggerRow[i]);
      break;
    }
    case Kind::kSearch:
      // An empty search text redraws the menu as it stands, without a fade.
      m.fade = SearchSections();
      break;
    case Kind::kVotingForm:
    case Kind::kQuiz:
    case Kind::kApplicationForm:
    case Kind::kReaderForm:
      ResumeArrived();
      RunFormItem(kind, z);
      break;
    case Kind::kProgram: RunProgram(z, label); break;
    case Kind::kGame:
      RunBlockGame("The password is", "\"" + ReadBankString(o, uint8_t(z & 0xFF)) + "\"");
      PrepareTextDisplay();
      break;
    case Kind::kKeyedArticle: {
      std::string key = AskKey();
      if (key.empty()) break;
      ReadKeyedScreen(WorkBuffer, key, z);
      ViewArticle(WorkBuffer, z, nullptr, menu.TriggerRow[i]);
      break;
    }
    case Kind::kExit:
    case Kind::kExitOld: return true;
    default: break;
  }
  return false;
}

}  // namespace

void BrowseMenu(const MenuRecord& menu, pc::FarPtr visits) {
  MenuCall m{menu, visits, 1, 1, true, false, 2, {}, {}};
  if (m.Count() == 0) return;
  PlaceMenuEntered();
  struct LeavePlace {
    ~LeavePlace() { PlaceMenuLeft(); }
  } leave_place;
  int resume_item = ResumeItemHere();
  if (resume_item != 0) {
    // An item taken away since lands the reader on its menu, at the nearest item that is left.
    m.current = m.selected = resume_item <= m.Count() ? resume_item : m.Count();
    PlaceHighlighted(m.current);
  }
  for (;;) {
    DrawMenuScreen(m);
    int input = kInputNone;
    // A locked menu opens by itself only when the reader had got into it, not at its password box.
    bool resumed = Resuming() && ResumeOpensHere() && resume_item == m.current && OpensOnResume(m.KindOf(m.current)) &&
                   (m.KindOf(m.current) != Kind::kLockedMenu || ResumeGoesDeeperHere());
    if (resumed) input = kInputEnter;
    else ResumeArrived();
    while (!resumed) {
      input = WaitForInput(m);
      if (input == kInputEsc && m.last_level < 32) input = kInputNone;  // not before it has half faded in
      if (input != kInputNone && input != kInputEnter)
        m.selected = MoveMenuSelection(input, m.selected, m.Left(), m.Right());
      if (m.selected != m.current) MoveHighlight(m);
      if (input == kInputEnter || input == kInputEsc || input == kInputF1) break;
    }

    if (input == kInputEnter && !resumed) {
      PlaySoundEffect(4);
      if (m.KindOf(m.current) == Kind::kSearch) {
        FadeAndWait(2);
        SetPalette(WorkPalette);
      } else {
        FadeOutWithTicker(m);
        BlackOut();
      }
    }
    if (input == kInputF1) {
      // The options are written into the issue file as the menu is left: a restart before would lose them.
      pc::rt::HoldRestarts(true);
      OptionsMenu(menu, SearchCurrentMenu);
      pc::rt::HoldRestarts(false);
      continue;
    }
    if (input == kInputEsc) {
      // Leaving a menu always ends with the palette black.
      FadeOutWithTicker(m);
      BlackOut();
      return;
    }
    // Back to the picture the reader looked at: before the item it runs on from there, after it the item
    // is over.
    char picture = resumed ? ResumePictureHere() : 0;
    PlaceItemOpened();
    bool leave = picture == 'a' ? false : RunItem(m, m.current, resumed && picture != 'b');
    PlaceItemClosed();
    MarkVisited(m.visits, m.current);
    if (m.KindOf(m.current) != Kind::kLockedMenu) AfterActions(menu, m.current);
    if (leave) return;
  }
}
