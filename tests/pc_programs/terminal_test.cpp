// The child's terminal on its own: what it draws into text memory for the bytes a program writes, and what
// it sends for the reader's keys.
#include <gtest/gtest.h>

#include <string>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/host/text_colours.h"
#include "pc/firmware/dos/child/terminal.h"

namespace {

using pc::dos::child::Terminal;

class ChildTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::Boot(pc::MachineConfig{}, pc::BootInfo{});
    pc::Regs r;
    r.ax = 0x0003;
    pc::Int(0x10, r);
  }
  void TearDown() override { pc::Shutdown(); }

  // Character and attribute of a text memory cell, 1-based as a reader counts.
  static uint8_t Char(int column, int row) { return pc::Peek8(pc::kTextVideoSeg, Offset(column, row)); }
  static uint8_t Attr(int column, int row) { return pc::Peek8(pc::kTextVideoSeg, uint16_t(Offset(column, row) + 1)); }
  static std::string Row(int row, int from, int count) {
    std::string s;
    for (int c = from; c < from + count; ++c) s += char(Char(c, row));
    return s;
  }
  static uint16_t Offset(int column, int row) { return uint16_t(((row - 1) * 80 + column - 1) * 2); }
  static pc::Regs Cursor() {
    pc::Regs r;
    r.ah = 0x03;
    r.bh = 0;
    pc::Int(0x10, r);
    return r;
  }
};

TEST_F(ChildTerminal, TextLandsInTextMemoryInTheSixteenColours) {
  Terminal t;
  t.Feed("\x1b[2J\x1b[2;5H\x1b[1;31mRED\x1b[0m\x1b[3;1H\x1b[33;44mbrown\x1b[0m");
  t.Feed("\x1b[4;10H\x1b[38;5;196mX\x1b[38;2;0;0;170mY\x1b[38;5;240mZ\x1b[0m");
  t.Feed("\x1b[5;1H\x1b[7mrev\x1b[0m\x1b[30;105mice\x1b[0m\x1b[1mB\x1b[0m\x1b[92mG");
  t.Draw();
  struct Case {
    int column, row;
    char c;
    uint8_t attribute;
  } cases[] = {
      {5, 2, 'R', 0x0C},  {7, 2, 'D', 0x0C},    // bold red is the bright red
      {1, 3, 'b', 0x16},  {5, 3, 'n', 0x16},    // ANSI yellow is the adapter's brown, on blue
      {10, 4, 'X', 0x04}, {11, 4, 'Y', 0x01},   // 256-colour and 24-bit colour to the nearest
      {12, 4, 'Z', 0x08},                       // a grey of the ramp
      {1, 5, 'r', 0x70},  {4, 5, 'i', 0xD0},    // reverse video; a bright background is bit 7
      {7, 5, 'B', 0x0F},  {8, 5, 'G', 0x0A},    // bold default is bright white; 90-97 are bright
      {1, 1, ' ', 0x07},  {80, 25, ' ', 0x07},  // untouched cells: light grey on black
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Char(c.column, c.row), uint8_t(c.c)) << c.column << "," << c.row;
    EXPECT_EQ(Attr(c.column, c.row), c.attribute) << c.column << "," << c.row;
  }
}

TEST_F(ChildTerminal, UnicodeBecomesCodePage437OrAVisibleSubstitute) {
  Terminal t;
  t.Feed("caf\xc3\xa9 \xe2\x96\x88\xe2\x94\x80 \xe2\x82\xac \xe4\xb8\xad|");
  t.Draw();
  EXPECT_EQ(Row(1, 1, 4), "caf\x82");
  EXPECT_EQ(Char(6, 1), 0xDB);  // full block
  EXPECT_EQ(Char(7, 1), 0xC4);  // box drawing horizontal
  EXPECT_EQ(Char(9, 1), '?');   // the euro sign has no glyph here
  EXPECT_EQ(Char(11, 1), '?');  // nor a wide character, which still takes two cells
  EXPECT_EQ(Char(12, 1), ' ');
  EXPECT_EQ(Char(13, 1), '|');
  // The line-drawing set of the VT100 comes out as the same box characters.
  t.Feed("\r\n\x1b(0lqk\x1b(B");
  t.Draw();
  EXPECT_EQ(Row(2, 1, 3), "\xDA\xC4\xBF");
}

TEST_F(ChildTerminal, TheCursorFollowsAndHides) {
  Terminal t;
  t.Feed("\x1b[10;20Hx");
  t.Draw();
  pc::Regs r = Cursor();
  EXPECT_EQ(r.dh, 9);
  EXPECT_EQ(r.dl, 20);
  EXPECT_FALSE(r.cx & 0x2000);
  t.Feed("\x1b[?25l");
  t.Draw();
  EXPECT_TRUE(Cursor().cx & 0x2000);
  t.Feed("\x1b[?25h\x1b[H");
  t.Draw();
  r = Cursor();
  EXPECT_FALSE(r.cx & 0x2000);
  EXPECT_EQ(r.dh, 0);
  EXPECT_EQ(r.dl, 0);
}

TEST_F(ChildTerminal, LinesPastTheBottomScrollTheScreenUp) {
  Terminal t;
  for (int i = 1; i <= 30; ++i) t.Feed("line " + std::to_string(i) + (i < 30 ? "\r\n" : ""));
  t.Draw();
  EXPECT_EQ(Row(1, 1, 7), "line 6 ");
  EXPECT_EQ(Row(25, 1, 7), "line 30");
  EXPECT_EQ(Cursor().dh, 24);
}

TEST_F(ChildTerminal, TheAlternateScreenGivesTheMainOneBack) {
  Terminal t;
  t.Feed("main text");
  t.Feed("\x1b[?1049h\x1b[H\x1b[41mALT");
  t.Draw();
  EXPECT_EQ(Row(1, 1, 3), "ALT");
  EXPECT_EQ(Attr(1, 1), 0x47);
  EXPECT_EQ(Char(1, 2), ' ');
  t.Feed("\x1b[?1049l");
  t.Draw();
  EXPECT_EQ(Row(1, 1, 9), "main text");
  EXPECT_EQ(Attr(1, 1), 0x07);
}

TEST_F(ChildTerminal, QuestionsAreAnsweredToTheChild) {
  Terminal t;
  t.Feed("\x1b[5;7H\x1b[6n");
  EXPECT_EQ(t.TakeReplies(), "\x1b[5;7R");
  EXPECT_EQ(t.TakeReplies(), "");
}

// Keys as the BIOS keyboard buffer holds them (INT 16h 10h), and what a terminal sends for them.
TEST_F(ChildTerminal, KeysBecomeWhatATerminalSends) {
  struct Case {
    uint16_t key;
    uint8_t shift_flags;
    std::string sent;
  } cases[] = {
      {0x1E61, 0, "a"},
      {0x1E41, 0x02, "A"},
      {0x1C0D, 0, "\r"},
      {0xE00D, 0, "\r"},
      {0x0E08, 0, "\x7f"},
      {0x0F09, 0, "\t"},
      {0x011B, 0, "\x1b"},
      {0x2E03, 0x04, "\x03"},
      {0x0300, 0x04, std::string(1, '\0')},
      {0x0082, 0, "\xc3\xa9"},  // é typed on a national layout
      {0x48E0, 0, "\x1b[A"},
      {0x5000, 0, "\x1b[B"},
      {0x4DE0, 0, "\x1b[C"},
      {0x4B00, 0, "\x1b[D"},
      {0x47E0, 0, "\x1b[H"},
      {0x4FE0, 0, "\x1b[F"},
      {0x49E0, 0, "\x1b[5~"},
      {0x51E0, 0, "\x1b[6~"},
      {0x52E0, 0, "\x1b[2~"},
      {0x53E0, 0, "\x1b[3~"},
      {0x3B00, 0, "\x1bOP"},
      {0x4400, 0, "\x1b[21~"},
      {0x8600, 0, "\x1b[24~"},
      {0x74E0, 0x04, "\x1b[1;5C"},
      {0x0F00, 0x02, "\x1b[Z"},
      {0x2D00, 0x08, "\x1bx"},
      {0x7800, 0x08,
       "\x1b"
       "1"},
      {0x4C00, 0, ""},
  };
  Terminal t;
  for (const Case& c : cases) {
    t.Press(c.key, c.shift_flags);
    EXPECT_EQ(t.TakeReplies(), c.sent) << std::hex << c.key;
  }
  // A program that asks for the cursor keys' application form gets it.
  t.Feed("\x1b[?1h");
  t.Press(0x48E0, 0);
  EXPECT_EQ(t.TakeReplies(), "\x1bOA");
}

TEST(ChildColours, TheNearestOfTheSixteen) {
  using pc::text_colours::NearestTextColour;
  using pc::text_colours::TextColourOf256;
  EXPECT_EQ(NearestTextColour(0, 0, 0), 0);
  EXPECT_EQ(NearestTextColour(255, 255, 255), 15);
  EXPECT_EQ(NearestTextColour(170, 85, 0), 6);
  EXPECT_EQ(NearestTextColour(250, 60, 60), 12);
  EXPECT_EQ(TextColourOf256(1), 4);
  EXPECT_EQ(TextColourOf256(12), 9);
  EXPECT_EQ(TextColourOf256(21), 1);   // the cube's pure blue is nearer the dark one
  EXPECT_EQ(TextColourOf256(232), 0);  // the darkest grey
  EXPECT_EQ(TextColourOf256(255), 15);
}

}  // namespace
