#include <gtest/gtest.h>

#include "pc/core/memory.h"
#include "program/bank/settings.h"
#include "program/viewer/viewer.h"

namespace {

TEST(StatusPercent, FollowsScanLinesOverTheRowsBelowTheFirstPage) {
  struct Case {
    uint32_t rows;
    int32_t top_row;
    uint16_t scan;
    int16_t percent;
  };
  const Case cases[] = {
      {24, 0, 0, 100},                                                              // a screen or less is all there is
      {10, 0, 0, 100},   {0, 0, 0, 100},     {25, 0, 0, 0},      {25, 0, 15, 93},   // 15 * 100 / 1 / 16
      {25, 1, 0, 100},   {124, 0, 0, 0},     {124, 50, 0, 50},   {124, 50, 8, 50},  // (800 + 8) * 100 / 100 / 16 = 50.5
      {124, 99, 15, 99}, {124, 100, 0, 100}, {1024, 333, 5, 33},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StatusPercent(c.scan, c.top_row * 80, c.rows * 160), c.percent)
        << c.rows << " rows, top " << c.top_row << " scan " << c.scan;
}

class StatusLine : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ClearMemory();
    OptionsLocked = false;
    LastPercent = -1;
  }
  void TearDown() override { OptionsLocked = true; }
  static uint8_t Char(int cell) { return pc::Peek8(pc::kTextVideoSeg, uint16_t(2 * cell)); }
  static uint8_t Attr(int cell) { return pc::Peek8(pc::kTextVideoSeg, uint16_t(2 * cell + 1)); }
  static int MarkerMiddle() {
    for (int c = 2; c <= 52; ++c)
      if (Char(c) == 'o' && Attr(c) == 0x07) return c;
    return -1;
  }
};

TEST_F(StatusLine, MarkerMiddleMovesFromCell2To52AndIsClippedAtTheEnds) {
  const uint32_t size = 124 * 160;
  struct Case {
    int32_t top_row;
    int middle;
  };
  for (Case c : {Case{0, 2}, Case{1, 2}, Case{2, 3}, Case{50, 27}, Case{99, 51}, Case{100, 52}}) {
    LastPercent = -1;
    DrawStatusLine(0, c.top_row * 80, size);
    EXPECT_EQ(MarkerMiddle(), c.middle) << "top row " << c.top_row;
  }
  LastPercent = -1;
  DrawStatusLine(0, 0, size);
  EXPECT_EQ(Char(1), '[');
  EXPECT_EQ(Char(1), '[') << "thumb cells before the track are left out";
  EXPECT_EQ(Char(3), 0xF9);
  EXPECT_EQ(Char(5), 0x2E);
  EXPECT_EQ(Attr(5), 0x0C);
  EXPECT_EQ(Char(6), 0xFA);
  EXPECT_EQ(Attr(6), 0x08) << "the track";
  EXPECT_EQ(Char(53), ']');
  LastPercent = -1;
  DrawStatusLine(0, 100 * 80, size);
  EXPECT_EQ(Char(53), ']') << "thumb cells after the track are left out";
  EXPECT_EQ(Char(51), 0xF9);
}

TEST_F(StatusLine, CommandsWithDimBracketsAndNoOptionsWhileLocked) {
  DrawStatusLine(0, 0, 160);
  std::string tail;
  for (int c = 54; c < 80; ++c) tail += char(Char(c));
  EXPECT_EQ(tail, "  [F1]=Options [S]=Search ");
  for (int c : {56, 59, 69, 71}) EXPECT_EQ(Attr(c), 0x08) << c;
  EXPECT_EQ(Attr(57), 0x07);

  OptionsLocked = true;
  LastPercent = -1;
  DrawStatusLine(0, 0, 160);
  for (int c = 56; c <= 67; ++c) {
    EXPECT_EQ(Char(c), 0) << c;
    EXPECT_EQ(Attr(c), 0) << c;
  }
  EXPECT_EQ(Char(69), '[');
}

TEST_F(StatusLine, RedrawsOnlyWhenThePercentageMoves) {
  DrawStatusLine(0, 0, 124 * 160);
  pc::Poke8(pc::kTextVideoSeg, 0, 'X');
  DrawStatusLine(1, 0, 124 * 160);  // still 0 per cent
  EXPECT_EQ(Char(0), 'X');
  DrawStatusLine(0, 80, 124 * 160);
  EXPECT_EQ(Char(0), ' ');
}

}  // namespace
