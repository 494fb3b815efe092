// The search prompt, the search through every article of a menu, and the search item's sections.
#include "program/bank/bank.h"
#include "program/bank/menu_walk.h"
#include "program/display/display.h"
#include "pc/runtime/console.h"
#include "program/common/state.h"
#include "program/services/scroll.h"
#include "program/viewer/search.h"
#include "program/viewer/viewer.h"

namespace {

// Reads a search text in a box over the screen, then stages one article after another in
// WorkBuffer and hands each to SearchArticle. SearchMenu takes its articles from a MenuWalk,
// SearchSections from the four sections of IssueTable. Esc stops either run, whether pressed at a
// hit or while rows are being scanned. Both entry points then leave the screen black and the
// scroll reset, unless the text was empty.
constexpr uint8_t kEsc = 27;
using Kind = bank::ItemKind;

// Reads every waiting key (an extended key whole); true when one of them was Esc.
bool DropKeysSawEsc() {
  bool esc = false;
  while (pc::con::KeyPressed()) {
    uint8_t c = pc::con::ReadKey();
    // Takes the code behind the 0 as well, so that a code of 27 is not mistaken for Esc.
    if (c == 0) pc::con::ReadKey();
    else if (c == kEsc) esc = true;
  }
  return esc;
}

const SectionTable* SectionByNumber(uint8_t number) {
  // Without a section, HitHeader shows the keys alone.
  if (number < 1 || number > 4) return nullptr;
  return &IssueTable.Sections[number - 1];
}

}  // namespace

std::string SearchPrompt() {
  FillCells(VideoAt(0x06E0), 80, 0x07C4);
  FillCells(VideoAt(0x0780), 80, 0x0720);
  WriteCells(VideoAt(0x0780), "Search: ", 0x0F);
  pc::con::TextAttr = 0x07;
  FillCells(VideoAt(0x0820), 80, 0x07C4);
  ShowCursor();
  // Column 9 follows the eight characters of the label; 71 characters from there end at column 79.
  pc::con::GotoXY(9, 13);
  std::string text = ReadLine(kSearchMaxLength);
  HideCursor();
  return text;
}

bool SearchMenu(std::string_view text, const MenuRecord& menu) {
  MenuWalk walk(menu);
  const MenuRecord* record = nullptr;
  int i = 0;
  while (walk.Next(&record, &i)) {
    if (i == 0) continue;
    Kind kind = record->KindOf(i);
    uint32_t offset = record->Offset[i], size = record->Size[i];
    if (kind == Kind::kMenu) {
      walk.Enter(offset);
      continue;
    }
    if (kind != Kind::kArticle && kind != Kind::kPlainArticle && kind != Kind::kSectionArticle) continue;
    FillPalette(7);
    BlackOut();
    int32_t window_row = 0;
    SeekBank(offset);
    uint8_t r;
    if (kind == Kind::kArticle) {
      ReadTextScreen(WorkBuffer, size);
      r = SearchArticle(text, WorkBuffer, size, nullptr, window_row);
    } else if (kind == Kind::kPlainArticle) {
      ReadCharScreen(WorkBuffer, size);
      // Each character becomes a cell of two bytes, so the staged text is twice the stored size.
      r = SearchArticle(text, WorkBuffer, 2 * size, nullptr, window_row);
    } else {
      uint8_t number = ReadSectionText(size);
      r = SearchArticle(text, WorkBuffer, size, SectionByNumber(number), window_row);
    }
    if (DropKeysSawEsc()) r = kSearchAborted;
    if (r == kSearchAborted) return false;
  }
  return true;
}

void SearchCurrentMenu(const MenuRecord& menu) {
  std::string text = SearchPrompt();
  if (text.empty()) return;
  SearchMenu(text, menu);
  BlackOut();
  ResetScroll();
  FadeLevel = 2;
}

bool SearchSections() {
  std::string text = SearchPrompt();
  if (text.empty()) return false;
  // Carried over between sections: if one leaves it at 100, row 0 of the next lies before the
  // window, and SearchArticle loads both halves afresh.
  int32_t window_row = 0;
  for (int i = 0; i < 4; ++i) {
    FillPalette(7);
    BlackOut();
    const SectionTable& section = IssueTable.Sections[i];
    SeekBank(IssueTable.SectionOffset[i]);
    ReadTextScreen(WorkBuffer, section.TextSize);
    uint8_t r = SearchArticle(text, WorkBuffer, section.TextSize, &section, window_row);
    if (DropKeysSawEsc()) r = kSearchAborted;
    // Leaves the loop and not the function, so the steps below still run.
    if (r == kSearchAborted) break;
  }
  BlackOut();
  ResetScroll();
  FadeLevel = 2;
  return true;
}
