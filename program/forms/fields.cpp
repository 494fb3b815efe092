/*
 * Edits form fields directly in video memory, where the characters in the cells are the answers
 * and no other copy is kept. Each editor starts from the console cursor, reads keys through
 * FormKey and returns a move once EndingMove recognises the key, so the caller must place the
 * cursor first and act on the move afterwards. EditField serves several kinds of text field, with
 * their differences held in kRules.
 */
#include "program/forms/fields.h"

#include "program/forms/form_screen.h"
#include "pc/runtime/console.h"

namespace {

// The variants, as a table: what may be typed, what counts as blank, what Del leaves at the end.
struct VariantRule {
  uint8_t first_typed, last_typed;
  bool underscore_blank;
  uint8_t empty_character, empty_attribute;
  bool lights_cursor_cell;
};
// Indexed by FieldVariant, so the rows must keep the order of that enum.
constexpr VariantRule kRules[] = {
    /* reader form text        */ {0x20, 0xFF, true, 0x5F, 0x08, false},
    /* application form text   */ {0x20, 0xFF, false, 0x00, 0x07, true},
    /* application form digits */ {'0', '9', false, 0x00, 0x07, true},
};

// The keys every field ends on; nullopt-like 2 for "not an ending key".
constexpr int kNoMove = 2;
int EndingMove(uint16_t key) {
  switch (key) {
    case kKeyTab:
    case kKeyEnter:
    case kKeyDown: return 1;
    case kKeyUp:
    case kKeyShiftTab: return -1;
    case kKeyEsc: return 0;
    default: return kNoMove;
  }
}

uint8_t* CursorCell() { return FormCell(pc::con::WhereX(), pc::con::WhereY()); }

}  // namespace

int PassField() {
  for (;;) {
    CursorCell()[1] = 0x00;
    uint16_t key = FormKey();
    if (key == kKeySpace) return 1;
    int move = EndingMove(key);
    if (move != kNoMove) return move;
  }
}

int ToggleBox() {
  for (;;) {
    uint8_t* cell = CursorCell();
    cell[1] = 0x0F;
    uint16_t key = FormKey();
    if (key == kKeySpace) {
      cell[0] = cell[0] == kTick ? 0x00 : kTick;
      // Space returns the same move as Enter, so callers read the cell to learn whether the box is
      // now ticked.
      return 1;
    }
    int move = EndingMove(key);
    if (move != kNoMove) return move;
  }
}

int EditField(uint8_t length, FieldVariant variant) {
  const VariantRule& rule = kRules[int(variant)];
  // x runs from a to end inclusive. At end the cursor stands behind the last cell, where Backspace
  // still works but typing and Del do nothing.
  const int a = pc::con::WhereX(), y = pc::con::WhereY(), end = a + length;
  int x = a;
  auto cell = [&](int column) { return FormCell(column, y); };
  auto blank = [&](int column) {
    uint8_t c = cell(column)[0];
    return c == 0x00 || c == 0x20 || (rule.underscore_blank && c == 0x5F);
  };
  auto pull_left = [&] {
    for (int c = x; c < end - 1; ++c) {
      cell(c)[0] = cell(c + 1)[0];
      cell(c)[1] = cell(c + 1)[1];
    }
    cell(end - 1)[0] = rule.empty_character;
    cell(end - 1)[1] = rule.empty_attribute;
  };
  for (;;) {
    pc::con::GotoXY(x, y);
    if (rule.lights_cursor_cell && x < end) cell(x)[1] = 0x07;
    uint16_t key = FormKey();
    int move = EndingMove(key);
    if (move != kNoMove) return move;
    switch (key) {
      case kKeyHome: x = a; break;
      case kKeyEnd: {
        // Only trailing blanks are dropped: with "AB" in a field of 5, n falls to 2 and the cursor
        // goes right behind the B.
        int n = length;
        while (n > 0 && blank(a + n - 1)) --n;
        x = a + n;
        break;
      }
      case kKeyLeft:
        if (x > a) --x;
        break;
      case kKeyRight:
        if (x < end) ++x;
        break;
      case kKeyDel:
        if (x < end) pull_left();
        break;
      case kKeyBackspace:
        if (x > a) {
          --x;
          pull_left();
        }
        break;
      default:
        // Typing inserts, so it needs a blank last cell; otherwise the shift would push a
        // character out of the field. Values from 100h up are extended keys, not characters.
        if (key < 0x100 && key >= rule.first_typed && key <= rule.last_typed && x < end && blank(end - 1)) {
          for (int c = end - 1; c > x; --c) {
            cell(c)[0] = cell(c - 1)[0];
            cell(c)[1] = cell(c - 1)[1];
          }
          cell(x)[0] = uint8_t(key);
          cell(x)[1] = 0x07;
          ++x;
        }
        break;
    }
  }
}
