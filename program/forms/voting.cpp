// The voting form: one box to tick per question, a menu, and the save dialog.
#include <algorithm>

#include "program/display/display.h"
#include "program/forms/form_screen.h"
#include "program/forms/forms.h"
#include "program/forms/save_dialog.h"
#include "pc/runtime/console.h"

namespace {

constexpr uint8_t kBoxAttribute = 0x0F;

// Filled by VotingForm before the helpers here use it. BoxRow[0] holds the number of questions,
// not a row; question g owns boxes GroupEnd[g - 1] + 1 to GroupEnd[g], so ends of 0, 3, 5 give
// boxes 1 to 3 and 4 to 5.
VotingHeader Voting;
int Questions = 0, Boxes = 0;

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void PutWord(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v & 0xFF);
  p[1] = uint8_t(v >> 8);
}

// A header the builder did not check may name boxes off the screen; those are left alone.
uint8_t* BoxCell(int box) {
  int column = Voting.BoxColumn, row = Voting.BoxRow[box];
  if (column < 1 || column > 80 || row < 1 || row > kMaxFormRows) return nullptr;
  return FormCell(column, row);
}

// Box 0 stands for the top left corner, where the form opens and nothing can be ticked.
void CursorTo(int box) {
  if (box == 0) pc::con::GotoXY(1, 1);
  else pc::con::GotoXY(Voting.BoxColumn, Voting.BoxRow[box]);
}

// Works on the cell under the cursor, so CursorTo must have run first. True means the box was
// ticked; otherwise delta is the step to take, 0 for Esc. Enter on a ticked box leaves the tick:
// choosing another box of the question takes it away.
bool CheckBoxInput(int& delta) {
  uint8_t* cell = FormCell(pc::con::WhereX(), pc::con::WhereY());
  cell[1] = kBoxAttribute;
  for (;;) {
    switch (FormKey()) {
      case kKeyEnter:
      case kKeySpace:
        cell[0] = kTick;
        delta = 1;
        return true;
      case kKeyUp: delta = -1; return false;
      case kKeyDown: delta = 1; return false;
      case kKeyEsc: delta = 0; return false;
      default: break;
    }
  }
}

void TopInput(int& delta) {
  for (;;) {
    switch (FormKey()) {
      case kKeyUp: delta = -1; return;
      case kKeyDown:
      case kKeyEnter:
      case kKeySpace: delta = 1; return;
      case kKeyEsc: delta = 0; return;
      default: break;
    }
  }
}

void ClearOthers(int box) {
  for (int g = 1; g <= Questions; ++g) {
    if (Voting.GroupEnd[g - 1] < box && box <= Voting.GroupEnd[g]) {
      for (int other = Voting.GroupEnd[g - 1] + 1; other <= Voting.GroupEnd[g]; ++other) {
        if (other == box) continue;
        if (uint8_t* cell = BoxCell(other)) cell[0] = 0;
      }
      return;
    }
  }
}

// Lets a tick skip the rest of its question. A box outside every question returns itself, so the
// move is then a single box.
int QuestionEnd(int box) {
  for (int g = 1; g <= Questions; ++g)
    if (Voting.GroupEnd[g - 1] < box && box <= Voting.GroupEnd[g]) return Voting.GroupEnd[g];
  return box;
}

// The menu over the band; 0 for Esc, else the F-key.
uint16_t Menu() {
  // The cursor is parked while the menu is up, so its place is kept here and put back for F8 and
  // Esc. F10 returns early with the menu still drawn, because VotingForm then leaves at once.
  int x = pc::con::WhereX(), y = pc::con::WhereY();
  int band = FormTop + 12;
  SaveBand(band);
  FormText(24, band, "\xDA" + std::string(32, '\xC4') + "\xBF", 0x07);
  FormText(24, band + 1, "\xB3 ", 0x07);
  FormText(26, band + 1, "F8-Save  F10-Abort  Esc-Resume", 0x0C);
  FormText(56, band + 1, " \xB3", 0x07);
  FormText(24, band + 2, "\xC0" + std::string(32, '\xC4') + "\xD9", 0x07);
  ParkCursor();
  uint16_t key;
  do key = FormKey();
  while (key != kKeyEsc && key != kKeyF8 && key != kKeyF10);
  if (key == kKeyF10) return key;
  RestoreBand(band);
  pc::con::GotoXY(x, y);
  return key == kKeyEsc ? 0 : key;
}

}  // namespace

VotingHeader DecodeVotingHeader(const uint8_t* bytes) {
  VotingHeader h;
  h.FormRows = Word(bytes + kVotingFormRowsAt);
  h.BoxColumn = Word(bytes + kVotingBoxColumnAt);
  for (int i = 0; i <= kVotingMaxBoxes; ++i) h.BoxRow[i] = Word(bytes + kVotingBoxRowAt + 2 * i);
  for (int g = 0; g <= kVotingMaxQuestions; ++g) h.GroupEnd[g] = Word(bytes + kVotingGroupEndAt + 2 * g);
  return h;
}

void EncodeVotingHeader(const VotingHeader& h, uint8_t* bytes) {
  PutWord(bytes + kVotingFormRowsAt, h.FormRows);
  PutWord(bytes + kVotingBoxColumnAt, h.BoxColumn);
  for (int i = 0; i <= kVotingMaxBoxes; ++i) PutWord(bytes + kVotingBoxRowAt + 2 * i, h.BoxRow[i]);
  for (int g = 0; g <= kVotingMaxQuestions; ++g) PutWord(bytes + kVotingGroupEndAt + 2 * g, h.GroupEnd[g]);
}

void VotingForm(pc::FarPtr item) {
  const uint8_t* bytes = pc::Ptr(item);
  Voting = DecodeVotingHeader(bytes);
  Voting.FormRows = std::min(Voting.FormRows, kMaxFormRows);
  // Clamped before the next line uses it as an index; the end of the last question is also the
  // number of boxes.
  Questions = std::min<int>(Voting.BoxRow[0], kVotingMaxQuestions);
  Boxes = std::min<int>(Voting.GroupEnd[Questions], kVotingMaxBoxes);
  ShowForm(bytes + kVotingHeaderBytes, Voting.FormRows);
  uint8_t* first = FormCell(1, 1);
  first[0] = first[1] = 0;
  for (int box = 1; box <= Boxes; ++box)
    if (uint8_t* cell = BoxCell(box)) cell[1] = kBoxAttribute;
  FadeIn();
  FormTop = 0;

  int cur = 0;
  for (;;) {
    CursorTo(cur);
    FollowCursor();
    int delta = 0;
    if (cur >= 1 && cur <= Boxes) {
      if (CheckBoxInput(delta)) {
        ClearOthers(cur);
        // With the delta of 1 added below, this lands on the next question's first box: with ends
        // 0, 3, 5 a tick in box 2 gives 3, then 4.
        cur = QuestionEnd(cur);
      }
    }
    if (cur == 0) TopInput(delta);
    cur += delta;
    if (cur < 0) cur = 0;
    // Stepping past the last box opens the menu, with the cursor back on that box. A form with no
    // boxes gets here from the corner on the first step down.
    if (cur > Boxes) {
      cur = Boxes;
      delta = 0;
      CursorTo(cur);
      FollowCursor();
    }
    // A zero step, from Esc or the end of the form, goes on to the menu; if that returns 0, the
    // loop resumes at the same box.
    if (delta != 0) {
      ParkCursor();
      continue;
    }
    uint16_t choice = Menu();
    if (choice == kKeyF10) return;
    if (choice == kKeyF8) break;
  }

  SaveDialogStyle style;
  style.band_row = FormTop + 12;
  style.prompt = "Save              (Enter a file name)";
  style.prompt_column = 22;
  style.field_column = 27;
  style.field_length = 12;
  style.initial_name = "VOTING.ZEB";
  style.dot_allowed = true;
  style.escape_on_empty_ends = true;
  style.overwrite_centred_at_40 = true;
  RunSaveDialog(style, Voting.FormRows);
}
