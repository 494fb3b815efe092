#include "program/export/text_version.h"

#include <cstring>

#include "program/bank/bank.h"
#include "program/bank/menu_walk.h"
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
// A text line is at most 82 bytes for 160 bytes of cells (80 for 80 characters), so an issue whose items
// each appear in a few menus stays far below this; only records made to repeat the bank's items over and
// over reach it, and their text would fill the reader's disk.
constexpr uint64_t kOutputPerBankByte = 4;
constexpr uint64_t kOutputAllowance = 1u << 20;
constexpr uint64_t kMostPositionDosReports = 0xFFFF0000u;

struct Export {
  pc::rt::File out;
  std::string temporary;  // the file being written, until it takes the issue's name
  uint64_t done = 0, total = 0;
  uint64_t most_output = 0;
  std::string shown;  // the progress line as last written
};
Export state;
pc::rt::ExitProcedure SavedExitProc = nullptr;

[[noreturn]] void WriteError() { Fatal("File Write Error"); }

// However the run ends, a text version that is not complete is not left behind.
void ExportExit() {
  pc::rt::ExitProc = SavedExitProc;
  if (state.out.IsOpen()) pc::rt::Close(state.out);
  if (!state.temporary.empty()) pc::rt::Erase(state.temporary);
  state.temporary.clear();
}

uint32_t Skip(Kind kind) {
  if (kind == Kind::kVotingForm) return kVotingSkip;
  if (kind == Kind::kQuiz) return kQuizSkip;
  return 0;
}

bool IsScreenKind(Kind kind) {
  return kind == Kind::kArticle || kind == Kind::kSectionArticle || kind == Kind::kVotingForm || kind == Kind::kQuiz ||
         kind == Kind::kApplicationForm || kind == Kind::kReaderForm;
}

bool IsSubMenu(Kind kind) { return kind == Kind::kMenu || kind == Kind::kLockedMenu; }

// A locked menu's record lies behind its password.
uint32_t SubMenuAt(const MenuRecord& menu, int i) {
  uint32_t at = menu.Offset[i];
  if (menu.KindOf(i) == Kind::kLockedMenu) at += menu.Size[i];
  return at;
}

// Only a bank whose records repeat its items without end writes this much: it is refused as damaged
// before the disk fills.
void CheckOutputBound() {
  uint32_t written = 0;
  if (!pc::rt::FilePos(state.out, &written)) WriteError();
  if (written > state.most_output) Fatal("File Read Error");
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
  CheckOutputBound();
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
    CheckOutputBound();
    state.done += kChunk;
    ShowProgress();
    n -= kChunk;
  }
  if (n == 0) return;
  ReadBank(WorkBuffer, uint16_t(n));
  Unscramble(WorkBuffer, uint16_t(n));
  WriteRows(kind, uint16_t(n));
}

void ExportPlainItem(uint32_t offset, uint32_t size) {
  SeekBankItem(offset, 0, size);
  ReadBank(WorkBuffer, uint16_t(size));
  Unscramble(WorkBuffer, uint16_t(size));
  if (!WriteTextRows(state.out, WorkBuffer, uint16_t(size))) WriteError();
  CheckOutputBound();
  state.done += size;
  ShowProgress();
}

uint32_t CountedSize(Kind kind, uint32_t size) {
  if (IsScreenKind(kind)) return size > Skip(kind) ? size - Skip(kind) : 0;
  if (kind == Kind::kPlainArticle && size <= kChunk) return size;
  return 0;
}

// A menu screen is at most a 64 KB buffer's worth, and it must lie wholly inside the bank.
void ExportMenuScreen(const MenuRecord& menu) {
  SeekBankItem(menu.Offset[0], 0, menu.Size[0]);
  uint16_t screen = uint16_t(menu.Size[0] > 65535 ? 65535 : menu.Size[0]);
  ReadBank(WorkBuffer, screen);
  Unscramble(WorkBuffer, screen);
  if (!WriteTextLine(state.out, "") || !WriteScreenRows(state.out, WorkBuffer, screen)) WriteError();
  CheckOutputBound();
}

// The items pass's walk: every record it reaches by sub-menu items, except below a flagged menu, whose
// items are left out. `write` false only counts what the pass will write, so the bar reaches 100.
void WalkItems(const MenuRecord& root, bool write) {
  MenuWalk walk(root);
  const MenuRecord* menu = nullptr;
  int i = 0;
  while (walk.Next(&menu, &i)) {
    if (i == 0) {
      if (menu->ExportFlag != 0) walk.Leave();
      continue;
    }
    Kind kind = menu->KindOf(i);
    uint32_t offset = menu->Offset[i], size = menu->Size[i];
    if (IsSubMenu(kind)) {
      walk.Enter(SubMenuAt(*menu, i));
    } else if (!write) {
      state.total += CountedSize(kind, size);
    } else if (IsScreenKind(kind)) {
      ExportScreenItem(kind, offset, size);
    } else if (kind == Kind::kPlainArticle && size >= 1 && size <= kChunk) {
      ExportPlainItem(offset, size);
    }
  }
}

}  // namespace

std::string ProgressLine(uint64_t done, uint64_t total) {
  // done stays near the output's bound, a few times a 32-bit bank, so done * 100 cannot wrap.
  uint64_t p = total == 0 ? 100 : done * 100 / total;
  if (p > 100) p = 100;
  std::string line = " \xFE Adding items [" + std::string(kBarCells, '\xFA') + "]    %";
  for (uint64_t i = 0; i < p / 4; ++i) line[kBarFirst - 1 + i] = '\xDB';
  if ((p / 2) % 2 == 1 && p / 4 < uint64_t(kBarCells)) line[kBarFirst - 1 + p / 4] = '\xDD';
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

// Every record's screen once, depth first in item order, flagged menus and their sub-menus included.
void ExportMenus(const MenuRecord& menu) {
  MenuWalk walk(menu);
  const MenuRecord* record = nullptr;
  int i = 0;
  while (walk.Next(&record, &i)) {
    if (i == 0) ExportMenuScreen(*record);
    else if (IsSubMenu(record->KindOf(i))) walk.Enter(SubMenuAt(*record, i));
  }
}

void ExportItems(const MenuRecord& menu) { WalkItems(menu, true); }

void WriteTextVersion() {
  state = Export{};
  std::string name = IssueTable.IssueName + ".TXT";
  uint64_t bound = uint64_t(IssueTable.BankSize) * kOutputPerBankByte + kOutputAllowance;
  state.most_output = bound < kMostPositionDosReports ? bound : kMostPositionDosReports;
  if (!pc::rt::CreateTemporary(state.out, ".", &state.temporary)) WriteError();
  SavedExitProc = pc::rt::ExitProc;
  pc::rt::ExitProc = ExportExit;
  pc::rt::WriteLn("Creating ZEB Text File \"" + name + "\" . . .");
  pc::rt::WriteLn();
  pc::rt::Write(" \xFE Adding menus\r");
  ExportMenus(IssueTable.RootMenu);
  WalkItems(IssueTable.RootMenu, false);
  state.shown = ProgressLine(0, state.total);
  pc::rt::Write("\r" + state.shown + "\r");
  ExportItems(IssueTable.RootMenu);
  if (!pc::rt::Close(state.out)) WriteError();
  // DOS renames only to a free name; the old version goes just before the new one takes its place.
  pc::rt::Erase(name);
  if (!pc::rt::Rename(state.temporary, name)) WriteError();
  state.temporary.clear();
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
