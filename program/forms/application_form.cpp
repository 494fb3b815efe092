// The application form: text and digit fields, a pair of boxes, a grid whose rows its first box switches
// on, and a list that grows by a row whenever the reader moves on from its last one.
#include <cstring>

#include "program/display/display.h"
#include "program/forms/application_form.h"
#include "program/forms/fields.h"
#include "program/forms/form_screen.h"
#include "program/forms/forms.h"
#include "program/forms/save_dialog.h"
#include "pc/runtime/console.h"

// List field f sits on row f + 7, so this count also fixes where the list ends and the closing
// rows begin. It must change together with the rows in video memory.
uint8_t ListCount = kFirstListField;

namespace {

constexpr int kGridFirst = 7, kGridLast = 30;
constexpr int kGridRowOne = 16;
constexpr int kGridColumns[4] = {22, 35, 49, 62};
constexpr int kDigitRow = 21;
constexpr int kListColumn = 23, kListLength = 53, kListBarColumn = 18;

struct FieldPlace {
  int column, row;
};
// Indexed by field number, so entry 0 is only a filler.
constexpr FieldPlace kFixedFields[] = {
    {0, 0}, {21, 3}, {21, 7}, {22, 11}, {37, 11}, {22, 12}, {37, 12},
};

// Four fields share a grid row: 7..10 lie on row 16 and 27..30 on row 21.
int GridRow(int field) { return kGridRowOne + (field - kGridFirst) / 4; }
bool IsGrid(int field) { return field >= kGridFirst && field <= kGridLast; }
bool IsSubField(int field) { return IsGrid(field) && (field - kGridFirst) % 4 != 0; }
bool MainTicked(int field) { return FormCell(kGridColumns[0], GridRow(field))[0] == kTick; }

uint8_t* RowCells(int row) { return FormCell(1, row); }

int RunField(int cur) {
  if (cur == 1 || cur == 2) return EditField(54, FieldVariant::kApplicationText);
  if (cur == 3 || cur == 4) {
    int move = ToggleBox();
    // 7 - cur turns 3 into 4 and 4 into 3. Going forward from a ticked box empties its partner;
    // from 3 the move becomes 2, which lands on 5 and passes the box just cleared.
    FormPlace here = ApplicationFieldPlace(cur), other = ApplicationFieldPlace(7 - cur);
    if (move == 1 && FormCell(here.column, here.row)[0] == kTick) {
      FormCell(other.column, other.row)[0] = 0;
      if (cur == 3) move = 2;
    }
    return move;
  }
  if (cur == 5 || cur == 28 || cur == 29) return EditField(2, FieldVariant::kApplicationDigits);
  if (cur == 6 || cur == 30) return EditField(3, FieldVariant::kApplicationDigits);
  if (cur >= 7 && cur <= 27) return ToggleBox();
  if (cur == 31 || cur == 32) return EditField(57, FieldVariant::kApplicationText);
  return EditField(kListLength, FieldVariant::kApplicationText);
}

// A row whose main box is empty keeps nothing in its sub-fields. On row 21 these are numbers of 2,
// 2 and 3 digits from columns 35, 49 and 62, so the cells 36, 50, 63 and 64 must be cleared too.
void ApplyGridRule(int cur) {
  if (!IsGrid(cur) || MainTicked(cur)) return;
  int row = GridRow(cur);
  for (int k = 1; k < 4; ++k) FormCell(kGridColumns[k], row)[0] = 0;
  if (row == kDigitRow) {
    for (int column : {36, 50, 63, 64}) FormCell(column, row)[0] = 0;
  }
}

bool ListRowEmpty(int field) {
  const uint8_t* cells = FormCell(kListColumn, field + 7);
  for (int i = 0; i < kListLength; ++i)
    if (cells[2 * i] != 0x00 && cells[2 * i] != 0x20) return false;
  return true;
}

void ApplyListRules(int cur, int move) {
  // Going back from an empty last row removes it, but the first list row stays.
  if (move == -1 && cur > kFirstListField && cur == ListCount && ListRowEmpty(cur)) {
    // Five rows move up: the four closing rows and the one below them, which overwrites the old
    // last closing row.
    std::memmove(RowCells(cur + 7), RowCells(cur + 8), 5 * 160);
    --ListCount;
  }
  // Opens the next row before the cursor goes there. InsertListRow raises ListCount, which ends
  // the loop; past field 100 it returns false and ends it as well.
  while (ListCount < cur + move && InsertListRow(uint16_t(cur + move))) {}
}

}  // namespace

int ApplicationMove(int cur, int move) {
  // Going back from the start of a row leads to the main box of the row above, not to its last
  // sub-field: 11 - 3 - 1 = 7, and 31 leads to 27.
  if (move == -1 && (cur == 7 || cur == 11 || cur == 15 || cur == 19 || cur == 23 || cur == 27 || cur == 31)) cur -= 3;
  if (move != 0) {
    do cur += move;
    while (IsSubField(cur) && !MainTicked(cur));
  }
  if (cur < 1) cur = 1;
  if (cur > kLastListField) cur = kLastListField;
  return cur;
}

namespace {

uint16_t Menu() {
  int band = FormTop + 12;
  SaveBand(band);
  FillFormRow(band, 0xC4, 0x07);
  FillFormRow(band + 1, 0x20, 0x07);
  FillFormRow(band + 2, 0xC4, 0x07);
  FormText(26, band + 1, "F8-Save  F10-Abort  Esc-Resume", 0x0C);
  ParkCursor();
  uint16_t key;
  do key = FormKey();
  while (key != kKeyEsc && key != kKeyF8 && key != kKeyF10);
  // After F10 the form ends, so the band may stay. After F8 it must go, because RunSaveDialog
  // saves these rows anew and they end up in the file.
  if (key != kKeyF10) RestoreBand(band);
  return key;
}

}  // namespace

FormPlace ApplicationFieldPlace(int field) {
  if (field >= 1 && field <= 6) return {kFixedFields[field].column, kFixedFields[field].row};
  if (IsGrid(field)) return {kGridColumns[(field - kGridFirst) % 4], GridRow(field)};
  if (field == 31) return {21, 25};
  if (field == 32) return {21, 29};
  return {kListColumn, field + 7};
}

bool InsertListRow(uint16_t field) {
  if (field > kLastListField) return false;
  int row = field + 7;
  // Exactly the four closing rows move, so field must be ListCount + 1. For field 34, rows 41..44
  // go to 42..45 and row 41 becomes the empty one.
  std::memmove(RowCells(row + 1), RowCells(row), 4 * 160);
  FillFormRow(row, 0x00, 0x07);
  FormCell(kListBarColumn, row)[0] = 0xB3;
  FormCell(kListBarColumn, row)[1] = 0x08;
  ++ListCount;
  return true;
}

void ApplicationForm(pc::FarPtr screen, uint16_t rows) {
  if (rows > kMaxFormRows) rows = kMaxFormRows;
  ShowForm(pc::Ptr(screen), rows);
  ParkCursor();
  FadeIn();
  FormTop = 0;
  int cur = 1;
  ListCount = kFirstListField;
  for (;;) {
    if (CursorParked()) {
      FormPlace place = ApplicationFieldPlace(cur);
      pc::con::GotoXY(place.column, place.row);
    }
    FollowCursor();
    int move = RunField(cur);
    if (cur >= kFirstListField) ApplyListRules(cur, move);
    ApplyGridRule(cur);
    cur = ApplicationMove(cur, move);
    if (move != 0) {
      // A parked cursor makes the next pass place it on the new field.
      ParkCursor();
      continue;
    }
    uint16_t key = Menu();
    if (key == kKeyF10) return;
    if (key == kKeyEsc) {
      ParkCursor();
      continue;
    }
    SaveDialogStyle style = AliasDialogStyle(FormTop + 12, "Save ________.APP (Please enter your alias)", ".APP");
    // Added list rows lengthen the saved form: with ListCount at 35, two rows more than the screen
    // had.
    RunSaveDialog(style, uint16_t(rows + ListCount - kFirstListField));
    return;
  }
}
