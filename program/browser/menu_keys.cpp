/*
 * Turns keys and mouse presses into menu item numbers by arithmetic alone, with no state kept
 * between calls. Items 1..L fill the left column and L+1..L+R the right one.
 */
#include "program/browser/menu_keys.h"

int MoveMenuSelection(int input, int s, int L, int R) {
  const int N = L + R;
  if (N <= 0) return s;
  switch (input) {
    case kInputHome: return 1;
    case kInputEnd: return N;
    case kInputUp: return ((s + N - 2) % N) + 1;
    case kInputDown: return (s % N) + 1;
    case kInputPgUp: return s > L + 1 ? L + 1 : 1;
    case kInputPgDn: return s < L ? L : N;
    case kInputLeft:
      if (R == 0) return s;
      // Left steps to the row above in the right column, and Right undoes it: with L=5, R=3, Left
      // from 3 gives 7 and Right from 7 gives 3.
      if (s <= L) {
        if (s == 1) return L > R ? L : N;
        return s > R ? N : s + L - 1;
      }
      return s > 2 * L ? L : s - L;
    case kInputRight:
      if (R == 0) return s;
      if (s <= L) return s > R ? 1 : s + L;
      return s < 2 * L ? s - L + 1 : 1;
    default: break;
  }
  if (input >= '1' && input <= '9') return input - '0' <= L ? input - '0' : s;
  if (input >= 'A' && input <= 'W') return input - 64 <= R ? L + (input - 64) : s;
  return s;
}

MenuHit HitTestMenu(const MenuGeometry& m, uint16_t press_x, uint16_t press_y) {
  // Presses come in pixels, 8 to a cell, and cells count from 1: x=16 is column 3.
  int col = press_x / 8 + 1, row = press_y / 8 + 1;
  MenuHit hit;
  if (row == 1) {
    hit.input = kInputF1;
  } else if (m.left_x <= col && col < m.left_x + m.left_width && m.first_row <= row && row < m.first_row + m.left) {
    hit.input = kInputEnter;
    hit.item = row - m.first_row + 1;
  } else if (m.right_x <= col && col < m.right_x + m.right_width && m.first_row <= row && row < m.first_row + m.right) {
    hit.input = kInputEnter;
    hit.item = row - m.first_row + 1 + m.left;
  }
  return hit;
}
