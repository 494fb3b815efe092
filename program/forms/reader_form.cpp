// The reader form: a pass field, two paired boxes and two more whose values add up to a total, three
// lines of text; printed or saved under the reader's alias.
#include <string>

#include "program/display/display.h"
#include "program/forms/fields.h"
#include "program/forms/form_screen.h"
#include "program/forms/forms.h"
#include "program/forms/reader_form.h"
#include "program/forms/save_dialog.h"
#include "pc/runtime/console.h"

namespace {

struct FieldPlace {
  int column, row;
};
// Field 9 is where the cursor shows the end of the form; it takes no input.
constexpr FieldPlace kReaderFields[] = {
    {0, 0}, {1, 1}, {10, 33}, {10, 35}, {10, 37}, {10, 39}, {30, 43}, {30, 45}, {30, 47}, {1, 53},
};
constexpr int kLastField = 8, kEndPosition = 9;
constexpr uint8_t kTextLength = 44;

bool BoxTicked(int field) { return FormCell(kReaderFields[field].column, kReaderFields[field].row)[0] == kTick; }

int RunField(int cur) {
  switch (cur) {
    case 1: return PassField();
    case 2:
    case 3: {
      int move = ToggleBox();
      if (move == 1 && BoxTicked(cur)) {
        int other = 5 - cur;
        FormCell(kReaderFields[other].column, kReaderFields[other].row)[0] = 0;
        if (cur == 2) move = 2;
      }
      ShowTotal();
      return move;
    }
    case 4:
    case 5: {
      int move = ToggleBox();
      ShowTotal();
      return move;
    }
    default: return EditField(kTextLength, FieldVariant::kReaderText);
  }
}

// The menu in the screen's last three rows; the key that closed it.
uint16_t Menu() {
  int band = FormTop + 23;
  SaveBand(band);
  FillFormRow(band, 0xC4, 0x07);
  FillFormRow(band + 1, 0x20, 0x07);
  FillFormRow(band + 2, 0xC4, 0x07);
  FormText(21, band + 2, "F5-Print  F8-Save  F10-Abort  Esc-Resume", 0x0C);
  ParkCursor();
  uint16_t key;
  do key = FormKey();
  while (key != kKeyEsc && key != kKeyF5 && key != kKeyF8 && key != kKeyF10);
  RestoreBand(band);
  return key;
}

}  // namespace

void ShowTotal() {
  int total = BoxTicked(2) || BoxTicked(3) ? 12 : 0;
  if (BoxTicked(4)) total += 3;
  if (BoxTicked(5)) total += 2;
  std::string text = std::to_string(total);
  text.resize(6, ' ');
  FormText(27, 41, text, 0x0C);
}

void ReaderForm(pc::FarPtr screen, uint16_t rows) {
  if (rows > kMaxFormRows) rows = kMaxFormRows;
  ShowForm(pc::Ptr(screen), rows);
  for (int row = 1; row <= rows; ++row) FormCell(1, row)[0] = FormCell(1, row)[1] = 0;
  ShowTotal();
  ParkCursor();
  FadeIn();
  FormTop = 0;
  int cur = 1;
  for (;;) {
    if (CursorParked()) pc::con::GotoXY(kReaderFields[cur].column, kReaderFields[cur].row);
    FollowCursor();
    int move = RunField(cur);
    cur += move;
    if (cur < 1) cur = 1;
    if (cur > kLastField) {
      ParkCursor();
      pc::con::GotoXY(kReaderFields[kEndPosition].column, kReaderFields[kEndPosition].row);
      FollowCursor();
      move = 0;
      cur = kLastField;
    }
    if (move != 0) {
      ParkCursor();
      continue;
    }
    uint16_t key = Menu();
    if (key == kKeyF5) {
      PrintForm(rows);
      return;
    }
    if (key == kKeyF10) return;
    if (key == kKeyEsc) {
      ParkCursor();
      continue;
    }
    SaveDialogStyle style = AliasDialogStyle(FormTop + 23, "Save ________.FRM (Please enter your alias)", ".FRM");
    RunSaveDialog(style, rows);
    return;
  }
}
