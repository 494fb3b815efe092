#include "frontends/terminal/screen.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace frontends::terminal;

// The default VGA text palette.
constexpr uint32_t kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                   0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

std::vector<pc::vga::TextCell> BlankCells() { return std::vector<pc::vga::TextCell>(2000, {' ', 0x07}); }

void Put(std::vector<pc::vga::TextCell>& cells, int column, int row, std::string_view text, uint8_t attr) {
  for (char c : text) cells[size_t(row) * 80 + column++] = {uint8_t(c), attr};
}

TEST(TerminalScreen, TextCellsTakeTheirColoursAndCharacters) {
  auto cells = BlankCells();
  Put(cells, 0, 0, "\xC9\xCD", 0x1E);  // yellow on blue double-line corner
  Put(cells, 5, 3, "X", 0xCF);         // blinking white on red
  pc::vga::TextCursor cursor{true, 4, 2};
  Screen blinking = TextScreen(cells, kPalette, true, cursor);
  ASSERT_EQ(blinking.columns, 80);
  ASSERT_EQ(blinking.rows, 25);
  EXPECT_EQ(blinking.At(0, 0), (Cell{U'\u2554', 0xFFFF55, 0x0000AA, false}));
  EXPECT_EQ(blinking.At(1, 0).ch, U'\u2550');
  EXPECT_EQ(blinking.At(5, 3), (Cell{U'X', 0xFFFFFF, 0xAA0000, true}));
  EXPECT_TRUE(blinking.cursor_visible);
  EXPECT_EQ(blinking.cursor_column, 4);
  // With blink off, bit 7 brightens the background instead.
  Screen bright = TextScreen(cells, kPalette, false, cursor);
  EXPECT_EQ(bright.At(5, 3), (Cell{U'X', 0xFFFFFF, 0xFF5555, false}));
}

TEST(TerminalScreen, FitClipsToTheTerminalAndKeepsTheCursorRowInView) {
  auto cells = BlankCells();
  Put(cells, 0, 0, "top", 0x07);
  Put(cells, 0, 24, "status", 0x70);
  Screen text = TextScreen(cells, kPalette, true, {true, 3, 10});
  Screen small = Fit(text, 40, 24);
  EXPECT_EQ(small.At(0, 0).ch, U't');
  EXPECT_EQ(small.cursor_row, 10);
  EXPECT_TRUE(small.cursor_visible);
  text.cursor_row = 24;
  Screen followed = Fit(text, 40, 24);
  EXPECT_EQ(followed.At(0, 23).ch, U's') << "the cursor's line stays on screen";
  EXPECT_EQ(followed.cursor_row, 23);
  Screen large = Fit(text, 120, 40);
  EXPECT_EQ(large.At(0, 24).ch, U's');
  EXPECT_EQ(large.At(100, 30), Cell{});
}

TEST(TerminalScreen, BlinkModeReadFromTheRenderedFrame) {
  auto cells = BlankCells();
  Put(cells, 2, 1, " ", 0x9F);  // white on blue, bit 7 set: a blank cell's pixels show the background
  pc::vga::Frame frame{720, 400, std::vector<uint32_t>(720 * 400, 0)};
  auto fill = [&](uint32_t colour) {
    for (int y = 16; y < 32; ++y)
      for (int x = 18; x < 27; ++x) frame.pixels[size_t(y) * 720 + x] = colour;
  };
  fill(0x5555FF);
  EXPECT_FALSE(BlinkEnabled(cells, kPalette, frame));
  fill(0x0000AA);
  EXPECT_TRUE(BlinkEnabled(cells, kPalette, frame));
  EXPECT_TRUE(BlinkEnabled(BlankCells(), kPalette, frame));  // nothing to tell by: the BIOS default
}

TEST(TerminalScreen, PaintRedrawsOnlyChangedCells) {
  Screen before = BlankScreen(10, 3);
  std::string first = Paint(Screen{}, before);
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos) << "a new size clears and draws everything";
  EXPECT_TRUE(Paint(before, before).empty()) << "nothing changed, nothing sent";

  Screen after = before;
  after.At(3, 1) = Cell{U'\u2591', 0x00AA00, 0x000000, false};
  after.At(4, 1) = Cell{U'A', 0x00AA00, 0x000000, false};
  std::string diff = Paint(before, after);
  EXPECT_EQ(diff.find("\x1b[2J"), std::string::npos);
  // One move to row 2 column 4, one colour, both characters in a row.
  EXPECT_NE(diff.find("\x1b[2;4H\x1b[0;38;2;0;170;0;48;2;0;0;0m\xe2\x96\x91"
                      "A"),
            std::string::npos)
      << diff;
  EXPECT_EQ(diff.find("\x1b[1;1H"), std::string::npos);

  Screen moved = after;
  moved.cursor_visible = true;
  moved.cursor_column = 7;
  moved.cursor_row = 2;
  std::string cursor_only = Paint(after, moved);
  EXPECT_NE(cursor_only.find("\x1b[3;8H\x1b[?25h"), std::string::npos) << cursor_only;
}

TEST(TerminalScreen, HalfBlocksKeepFourThreeAndAverage) {
  // Top half red, bottom half blue, 320x200.
  pc::vga::Frame frame{320, 200, std::vector<uint32_t>(320 * 200, 0x0000FF)};
  for (int i = 0; i < 320 * 100; ++i) frame.pixels[i] = 0xFF0000;
  Screen s = HalfBlockScreen(frame, 100, 24);
  // 48 pixel rows fit, so 64 columns at 4:3, centred in 100.
  EXPECT_EQ(s.At(17, 0).ch, U' ');
  EXPECT_EQ(s.At(18, 0).ch, U'\u2580');
  EXPECT_EQ(s.At(81, 0).ch, U'\u2580');
  EXPECT_EQ(s.At(82, 0).ch, U' ');
  EXPECT_EQ(s.At(18, 0).fg, 0xFF0000u);
  EXPECT_EQ(s.At(18, 23).bg, 0x0000FFu);
  // Pixel row 24 of 48 is the first of the blue half; rows 22-23 straddle nothing.
  EXPECT_EQ(s.At(30, 11).bg, 0xFF0000u);
  EXPECT_EQ(s.At(30, 12).fg, 0x0000FFu);

  // A fine checkerboard averages to grey rather than aliasing.
  pc::vga::Frame checks{320, 200, std::vector<uint32_t>(320 * 200)};
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) checks.pixels[size_t(y) * 320 + x] = (x + y) % 2 ? 0xFFFFFF : 0x000000;
  Screen grey = HalfBlockScreen(checks, 80, 30);
  uint32_t p = grey.At(40, 10).fg;
  EXPECT_NEAR(int(p & 0xFF), 127, 20);
}

TEST(TerminalScreen, FinalRowsStopAtLastTextOrAboveTheCursor) {
  auto cells = BlankCells();
  Put(cells, 0, 0, "Goodbye", 0x07);
  Put(cells, 0, 2, "Bye", 0x4E);  // yellow on red
  Screen s = TextScreen(cells, kPalette, true, {true, 0, 3});
  std::string rows = FinalRows(s);
  EXPECT_EQ(rows, "\x1b[0mGoodbye\x1b[0m\n\n\x1b[0;38;2;255;255;85;48;2;170;0;0mBye\x1b[0m\n");
  // The cursor further down keeps the blank lines above it, as the prompt would come there.
  s.cursor_row = 6;
  rows = FinalRows(s);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 6);
  // An empty screen with the cursor at the top leaves nothing.
  Screen empty = TextScreen(BlankCells(), kPalette, true, {true, 0, 0});
  EXPECT_EQ(FinalRows(empty), "");
}

// The colours are written in what the terminal says it shows: 24-bit, 256 or the sixteen.
TEST(TerminalScreen, ColoursFollowTheTerminalsDepth) {
  struct Depth {
    const char* colorterm;
    const char* term;
    ColourDepth depth;
    const char* yellow_on_red;
  };
  const Depth depths[] = {
      {"truecolor", "xterm", ColourDepth::kTrueColour, "\x1b[0;38;2;255;255;85;48;2;170;0;0m"},
      {"24bit", nullptr, ColourDepth::kTrueColour, "\x1b[0;38;2;255;255;85;48;2;170;0;0m"},
      {nullptr, "xterm-direct", ColourDepth::kTrueColour, "\x1b[0;38;2;255;255;85;48;2;170;0;0m"},
      {nullptr, "xterm-256color", ColourDepth::k256, "\x1b[0;38;5;227;48;5;124m"},
      {"", "screen-256color", ColourDepth::k256, "\x1b[0;38;5;227;48;5;124m"},
      {nullptr, "xterm", ColourDepth::k16, "\x1b[0;93;41m"},
      {nullptr, "linux", ColourDepth::k16, "\x1b[0;93;41m"},
      {nullptr, nullptr, ColourDepth::k16, "\x1b[0;93;41m"},
  };
  auto cells = BlankCells();
  Put(cells, 0, 0, "Bye", 0x4E);
  Screen s = TextScreen(cells, kPalette, true, {true, 0, 1});
  for (const Depth& d : depths) {
    std::string name = std::string(d.colorterm ? d.colorterm : "-") + " " + (d.term ? d.term : "-");
    EXPECT_EQ(ColourDepthFor(d.colorterm, d.term), d.depth) << name;
    SetColourDepth(d.depth);
    EXPECT_EQ(FinalRows(s), std::string(d.yellow_on_red) + "Bye\x1b[0m\n") << name;
  }
  SetColourDepth(ColourDepth::kTrueColour);
}

}  // namespace
