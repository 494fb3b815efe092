#include "program/export/text_version.h"

#include <cstring>

#include "program/bank/bank.h"
#include "program/bank/menu_path.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"
#include "program/common/state.h"
#include "program/services/text_rows.h"

namespace {

using Kind = bank::ItemKind;
// Bytes in front of the pages: the voting form's answers and layout, the quiz's header.
constexpr uint32_t kVotingSkip = 228, kQuizSkip = 124;
constexpr uint16_t kChunk = 64000;
constexpr int kBarFirst = 18, kBarCells = 25;
constexpr uint8_t kTick = 251, kTickAttribute = 15;
constexpr int kTickColumn = 7;

struct Export {
  pc::rt::File out;
  uint32_t done = 0, total = 0;
  std::string shown;  // the progress line as last written
  std::vector<uint32_t> path;  // the sub-menu records the walk is inside
};
Export state;

[[noreturn]] void WriteError() { Fatal("File Write Error"); }

uint32_t Skip(Kind kind) {
  if (kind == Kind::kVotingForm) return kVotingSkip;
  if (kind == Kind::kQuiz) return kQuizSkip;
  return 0;
}

bool IsScreenKind(Kind kind) {
  return kind == Kind::kArticle || kind == Kind::kSectionArticle || kind == Kind::kVotingForm ||
         kind == Kind::kQuiz || kind == Kind::kApplicationForm || kind == Kind::kReaderForm;
}

bool IsSubMenu(Kind kind) { return kind == Kind::kMenu || kind == Kind::kLockedMenu; }

// A locked menu's record lies behind its password.
uint32_t SubMenuAt(const MenuRecord& menu, int i) {
  uint32_t at = menu.Offset[i];
  if (menu.KindOf(i) == Kind::kLockedMenu) at += menu.Size[i];
  return at;
}

int ItemCount(const MenuRecord& menu) {
  int n = menu.LeftCount + menu.RightCount;
  return n > bank::kMaxItems ? bank::kMaxItems : n;
}

// The line goes out through standard output, which also puts it on the screen's current row: the
// characters change, the attributes stay.
void ShowProgress() {
  std::string line = ProgressLine(state.done, state.total);
  if (line == state.shown) return;
  state.shown = line;
  pc::rt::Write("\r" + line + "\r");
}

void WriteRows(Kind kind, uint16_t count) {
  if (kind == Kind::kQuiz) {
    uint8_t* cells = pc::Ptr(WorkBuffer);
    for (uint32_t row = 0; row < count / 160u; ++row) {
      uint8_t* cell = cells + row * 160 + (kTickColumn - 1) * 2;
      if (cell[0] == kTick && cell[1] == kTickAttribute) cell[0] = ' ';
    }
  }
  if (!WriteScreenRows(state.out, WorkBuffer, count)) WriteError();
  state.done += count;
  ShowProgress();
}

void ExportScreenItem(Kind kind, uint32_t offset, uint32_t size) {
  uint32_t skip = Skip(kind);
  if (size <= skip) return;
  SeekBankItem(offset, skip, size - skip);
  uint32_t n = size - skip;
  while (n >= kChunk) {
    ReadBank(WorkBuffer, kChunk);
    Unscramble(WorkBuffer, kChunk);
    if (!WriteScreenRows(state.out, WorkBuffer, kChunk)) WriteError();
    state.done += kChunk;
    ShowProgress();
    n -= kChunk;
  }
  if (n == 0) return;
  ReadBank(WorkBuffer, uint16_t(n));
  Unscramble(WorkBuffer, uint16_t(n));
  WriteRows(kind, uint16_t(n));
}

uint32_t CountedSize(Kind kind, uint32_t size) {
  if (IsScreenKind(kind)) return size > Skip(kind) ? size - Skip(kind) : 0;
  if (kind == Kind::kPlainArticle && size <= kChunk) return size;
  return 0;
}

// The menus pass; `written` is false below a flagged menu, whose items the items pass leaves out, so
// the bar counts exactly what is written and reaches 100.
void ExportMenusFrom(const MenuRecord& menu, bool written) {
  SeekBank(menu.Offset[0]);
  uint16_t screen = uint16_t(menu.Size[0] > 65535 ? 65535 : menu.Size[0]);
  ReadBank(WorkBuffer, screen);
  Unscramble(WorkBuffer, screen);
  if (!WriteTextLine(state.out, "") || !WriteScreenRows(state.out, WorkBuffer, screen)) WriteError();
  for (int i = 1; i <= ItemCount(menu); ++i) {
    if (!IsSubMenu(menu.KindOf(i))) continue;
    uint32_t at = SubMenuAt(menu, i);
    MenuPathStep step(state.path, at);
    MenuRecord sub;
    ReadMenuRecord(at, sub);
    ExportMenusFrom(sub, written && menu.ExportFlag == 0);
  }
  if (menu.ExportFlag != 0 || !written) return;
  for (int i = 1; i <= ItemCount(menu); ++i) state.total += CountedSize(menu.KindOf(i), menu.Size[i]);
}

}  // namespace

std::string ProgressLine(uint32_t done, uint32_t total) {
  uint32_t p = total == 0 ? 100 : uint32_t(uint64_t(done) * 100 / total);
  if (p > 100) p = 100;
  std::string line = " \xFE Adding items [" + std::string(kBarCells, '\xFA') + "]    %";
  for (uint32_t i = 0; i < p / 4; ++i) line[kBarFirst - 1 + i] = '\xDB';
  if ((p / 2) % 2 == 1 && p / 4 < uint32_t(kBarCells)) line[kBarFirst - 1 + p / 4] = '\xDD';
  if (p >= 100) line[44] = char('0' + p / 100);
  if (p >= 10) line[45] = char('0' + p / 10 % 10);
  line[46] = char('0' + p % 10);
  return line;
}

std::string ThousandsGroups(uint32_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void ExportMenus(const MenuRecord& menu) { ExportMenusFrom(menu, true); }

void ExportItems(const MenuRecord& menu) {
  if (menu.ExportFlag != 0) return;
  for (int i = 1; i <= ItemCount(menu); ++i) {
    Kind kind = menu.KindOf(i);
    uint32_t offset = menu.Offset[i], size = menu.Size[i];
    if (IsSubMenu(kind)) {
      uint32_t at = SubMenuAt(menu, i);
      MenuPathStep step(state.path, at);
      MenuRecord sub;
      ReadMenuRecord(at, sub);
      ExportItems(sub);
    } else if (IsScreenKind(kind)) {
      ExportScreenItem(kind, offset, size);
    } else if (kind == Kind::kPlainArticle && size >= 1 && size <= kChunk) {
      SeekBank(offset);
      ReadBank(WorkBuffer, uint16_t(size));
      Unscramble(WorkBuffer, uint16_t(size));
      if (!WriteTextRows(state.out, WorkBuffer, uint16_t(size))) WriteError();
      state.done += size;
      ShowProgress();
    }
  }
}

void WriteTextVersion() {
  state = Export{};
  std::string name = IssueTable.IssueName + ".TXT";
  if (!pc::rt::Rewrite(state.out, name)) WriteError();
  pc::rt::WriteLn("Creating ZEB Text File \"" + name + "\" . . .");
  pc::rt::WriteLn();
  pc::rt::Write(" \xFE Adding menus\r");
  ExportMenus(IssueTable.RootMenu);
  state.shown = ProgressLine(0, state.total);
  pc::rt::Write("\r" + state.shown + "\r");
  ExportItems(IssueTable.RootMenu);
  if (!pc::rt::Close(state.out)) WriteError();
  ShowProgress();

  pc::rt::File again;
  uint32_t size = 0;
  if (!pc::rt::Reset(again, name, pc::rt::FileMode::kReadOnly) || !pc::rt::FileSize(again, &size) ||
      !pc::rt::Close(again))
    Fatal("File Read Error");
  pc::rt::WriteLn();
  pc::rt::WriteLn();
  pc::rt::WriteLn("Total file size: " + ThousandsGroups(size) + " bytes");
}
