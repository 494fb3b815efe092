// The options screen as the program carries it: drawn once from this table of boxes and labels.
#include <string_view>

#include "program/options/options.h"

namespace {

using Screen = std::array<uint8_t, kOptionsScreenBytes>;

constexpr uint8_t kFrame = 0x08, kLabel = 0x06, kKey = 0x0C, kTitle = 0x4F, kPlain = 0x07;

// No bounds are checked: a cell is two bytes and a row 160, so column must stay below 80 and row
// below 25, or the write lands in another row or past the array.
void Put(Screen& s, int column, int row, uint8_t ch, uint8_t attr) {
  s[size_t(row * 160 + column * 2)] = ch;
  s[size_t(row * 160 + column * 2 + 1)] = attr;
}
void Run(Screen& s, int column, int row, int count, uint8_t ch, uint8_t attr) {
  for (int i = 0; i < count; ++i) Put(s, column + i, row, ch, attr);
}
void Text(Screen& s, int column, int row, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) Put(s, column + int(i), row, uint8_t(text[i]), attr);
}

// A box line: first, a run of fill, last, from column a to column b.
void BoxLine(Screen& s, int a, int b, int row, uint8_t first, uint8_t fill, uint8_t last) {
  Put(s, a, row, first, kFrame);
  Run(s, a + 1, row, b - a - 1, fill, kFrame);
  Put(s, b, row, last, kFrame);
}

// The positions must agree with DrawValues, which draws over these fields with its own numbers:
// the volume bars start at column 40, the brightness bar and the font name at 41. The switches lie
// inside the labels: text starts at column 29, and the 14 characters up to and including the
// bracket of Rotate Music put OFF at column 43.
struct Entry {
  char key;
  std::string_view label;
  int open_bracket, close_bracket;  // 0: none
  int field_from, field_cells;      // FAh cells in 08h; 0: none
};
// Rows 8..18, entry i on row 7 + i.
constexpr Entry kEntries[kOptionEntries] = {
    {'1', "Music Vol", 39, 56, 40, 16},
    {'2', "Sound Vol", 39, 56, 40, 16},
    {'3', "Music Track", 0, 0, 0, 0},
    {'4', "Rotate Music [OFF/ON]", 0, 0, 0, 0},
    {'5', "Mouse Support [OFF/ON]", 0, 0, 0, 0},
    {'6', "Brightness", 40, 56, 41, 15},
    {'7', "Text Font", 40, 49, 41, 8},
    {'8', "Print Article", 0, 0, 0, 0},
    {'9', "Save Article to Disk", 0, 0, 0, 0},
    {'A', "Search Current Menu", 0, 0, 0, 0},
    {'B', "Return to Main Menu", 0, 0, 0, 0},
};

// Later calls overwrite earlier ones, so the blanks go first. Rows and columns count from 0.
Screen Build() {
  Screen s{};
  for (int row = 0; row < 24; ++row) Run(s, 0, row, 80, ' ', kPlain);  // row 24 stays 0, attribute 00h

  Put(s, 23, 3, 0xD5, kFrame);
  Run(s, 24, 3, 9, 0xCD, kFrame);
  Put(s, 33, 3, '[', kFrame);
  Text(s, 34, 3, "  OPTIONS  ", kTitle);
  Put(s, 45, 3, ']', kFrame);
  Run(s, 46, 3, 10, 0xCD, kFrame);
  Put(s, 56, 3, 0xB8, kFrame);

  BoxLine(s, 21, 58, 4, 0xD6, 0xC4, 0xB7);
  BoxLine(s, 21, 58, 23, 0xD3, 0xC4, 0xBD);
  for (int row = 5; row <= 22; ++row) {
    Put(s, 21, row, 0xBA, kFrame);
    Put(s, 58, row, 0xBA, kFrame);
  }
  BoxLine(s, 0, 20, 5, 0xD6, 0xC4, 0xBF);
  BoxLine(s, 0, 20, 22, 0xD3, 0xC4, 0xD9);
  BoxLine(s, 59, 79, 5, 0xDA, 0xC4, 0xB7);
  BoxLine(s, 59, 79, 22, 0xC0, 0xC4, 0xBD);
  for (int row = 6; row <= 21; ++row) {
    Put(s, 0, row, 0xBA, kFrame);
    Put(s, 20, row, 0xB3, kFrame);
    Put(s, 59, row, 0xB3, kFrame);
    Put(s, 79, row, 0xBA, kFrame);
  }

  Text(s, 25, 6, "Use Left and Right Arrow Keys", kLabel);
  for (int i = 0; i < kOptionEntries; ++i) {
    const Entry& e = kEntries[i];
    int row = 8 + i;
    Put(s, 24, row, 0xF0, kFrame);
    Put(s, 25, row, uint8_t(e.key), kKey);
    Put(s, 26, row, 0xF0, kFrame);
    Text(s, 29, row, e.label, kLabel);
    if (e.open_bracket) Put(s, e.open_bracket, row, '[', kLabel);
    if (e.close_bracket) Put(s, e.close_bracket, row, ']', kLabel);
    // DrawBar changes only the characters, so the colour given here is also that of a filled bar.
    if (e.field_cells) Run(s, e.field_from, row, e.field_cells, 0xFA, kFrame);
  }
  Text(s, 34, 20, "Now Playing", kLabel);
  Put(s, 24, 21, '[', kLabel);
  // The 30 cells that DrawTuneName fills, columns 25 to 54, between the brackets at 24 and 55.
  Run(s, 25, 21, 30, 0xFA, kFrame);
  Put(s, 55, 21, ']', kLabel);
  return s;
}

}  // namespace

// Built on the first call and then shared. DrawMenu paints from it and RestoreHighlighted takes
// the cells under a moved highlight from it, so it has to stay unchanged.
const std::array<uint8_t, kOptionsScreenBytes>& OptionsScreen() {
  static const Screen screen = Build();
  return screen;
}
