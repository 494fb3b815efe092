// What a key does to a menu's selection: Home, End, the arrows with their wrap rules, Page Up and Page
// Down between the columns, and the key labels 1..9 and A..W.
#pragma once
#include <cstdint>

// A menu input: an ordinary key as its upper-cased character, an extended key as kExtended + its scan code.
constexpr int kExtended = 0x100;
constexpr int kInputNone = -1;
constexpr int kInputEnter = 13, kInputEsc = 27;
constexpr int kInputHome = kExtended + 0x47, kInputUp = kExtended + 0x48, kInputPgUp = kExtended + 0x49,
              kInputLeft = kExtended + 0x4B, kInputRight = kExtended + 0x4D, kInputEnd = kExtended + 0x4F,
              kInputDown = kExtended + 0x50, kInputPgDn = kExtended + 0x51, kInputF1 = kExtended + 0x3B;

// The selected item after the input, for a menu of left + right items (items 1..left, then the right
// column). Inputs that move nothing give the selection back.
int MoveMenuSelection(int input, int selected, int left, int right);

// The mouse hit test of a left press at the driver's (x, y): the item under it (with Enter), the status
// line (F1), or nothing.
struct MenuGeometry {
  int left = 0, right = 0, first_row = 0, left_x = 0, left_width = 0, right_x = 0, right_width = 0;
};
struct MenuHit {
  int input = kInputNone;
  int item = 0;  // with Enter
};
MenuHit HitTestMenu(const MenuGeometry& menu, uint16_t press_x, uint16_t press_y);
