// What the terminal shows, cell by cell, and the escape sequences that bring it there from what it
// showed before. The machine's picture becomes cells here: text cells as they are, graphics as
// half blocks (two pixels a cell, the upper one in the foreground colour).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/chips/vga/vga.h"

namespace frontends::terminal {

struct Cell {
  char32_t ch = U' ';
  uint32_t fg = 0xAAAAAA, bg = 0x000000;  // 0x00RRGGBB
  bool blink = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Screen {
  int columns = 0, rows = 0;
  std::vector<Cell> cells;  // row-major
  bool cursor_visible = false;
  int cursor_column = 0, cursor_row = 0;
  bool text = false;  // made from a text mode
  Cell& At(int column, int row) { return cells[size_t(row) * columns + column]; }
  const Cell& At(int column, int row) const { return cells[size_t(row) * columns + column]; }
};

Screen BlankScreen(int columns, int rows);

// The text cells with their colours as the VGA shows them. blink_enabled: attribute bit 7 blinks the
// character rather than brightening the background.
Screen TextScreen(const std::vector<pc::vga::TextCell>& cells, const uint32_t (&palette)[16], bool blink_enabled,
                  const pc::vga::TextCursor& cursor);
// Bit 7 of the attributes means blink or bright background depending on a register the front end does not
// see; the rendered frame tells which. True when nothing in the picture decides it (the BIOS default).
bool BlinkEnabled(const std::vector<pc::vga::TextCell>& cells, const uint32_t (&palette)[16],
                  const pc::vga::Frame& frame);
// A graphics frame shrunk (averaging) to fit columns x 2*rows square pixels at 4:3, centred across.
Screen HalfBlockScreen(const pc::vga::Frame& frame, int columns, int rows);
// Places a screen on a terminal-sized screen (the rest blank): its top-left part, moved up as far as
// needed to keep the cursor's row in view.
Screen Fit(const Screen& content, int columns, int rows);

// The bytes that turn `before` into `after` on the terminal; all of it when before's size differs.
std::string Paint(const Screen& before, const Screen& after);
// The rows a DOS prompt would leave on screen: up to the last non-blank row, or the row above the
// cursor if that is further down; in colour, one line each, for the terminal's normal screen.
std::string FinalRows(const Screen& text_screen);

void AppendUtf8(std::string& out, char32_t c);

// How many colours the terminal shows: 24-bit, the 256-colour table, or the sixteen of every ANSI terminal.
// kNone: no colour at all (NO_COLOR, or a terminal without it): light cells in bold, a light background as
// inverse video, so that a highlighted bar still shows.
enum class ColourDepth { kTrueColour, k256, k16, kNone };
// From the variables terminals set: COLORTERM=truecolor or 24bit, a TERM ending in -direct or naming
// 256color; anything else gets the sixteen colours every terminal has. Null means unset.
ColourDepth ColourDepthFor(const char* colorterm, const char* term);
// The depth Paint and FinalRows write colours in (24-bit until set).
void SetColourDepth(ColourDepth depth);

}  // namespace frontends::terminal
