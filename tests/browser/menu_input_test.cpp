// The menu's input table, the mouse hit test, the ticker, the clock and the password box's editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/services/clock.h"
#include "program/browser/menu_keys.h"
#include "program/browser/password.h"
#include "program/browser/ticker.h"

namespace {

struct MoveCase {
  int input, from, left, right, expected;
};

TEST(MenuSelection, EveryInputOfTheTable) {
  // clang-format off
  const MoveCase cases[] = {
      {kInputHome, 7, 9, 9, 1},     {kInputEnd, 3, 9, 9, 18},
      {kInputUp, 1, 9, 9, 18},      {kInputUp, 5, 9, 9, 4},
      {kInputDown, 18, 9, 9, 1},    {kInputDown, 4, 9, 9, 5},
      {kInputPgUp, 15, 9, 9, 10},   {kInputPgUp, 10, 9, 9, 1},   {kInputPgUp, 4, 9, 9, 1},
      {kInputPgDn, 4, 9, 9, 9},     {kInputPgDn, 9, 9, 9, 18},   {kInputPgDn, 12, 9, 9, 18},
      {kInputRight, 5, 9, 9, 14},   {kInputRight, 14, 9, 9, 6},  {kInputRight, 18, 9, 9, 1},
      {kInputRight, 4, 5, 2, 1},    {kInputRight, 2, 5, 2, 7},
      {kInputLeft, 1, 9, 9, 18},    {kInputLeft, 10, 9, 9, 1},   {kInputLeft, 5, 9, 9, 13},
      {kInputLeft, 1, 5, 2, 5},     {kInputLeft, 3, 5, 2, 7},    {kInputLeft, 8, 3, 5, 3},
      {kInputLeft, 4, 6, 0, 4},     {kInputRight, 4, 6, 0, 4},  // one column: ignored
      {'I', 1, 9, 9, 18},           {'J', 3, 9, 9, 3},           {'A', 3, 9, 9, 10},
      {'0', 3, 9, 9, 3},            {'9', 1, 9, 9, 9},           {'7', 1, 6, 0, 1},
      {'3', 1, 6, 0, 3},            {kInputF1, 4, 9, 9, 4},      {kInputEnter, 4, 9, 9, 4},
  };
  // clang-format on
  for (const MoveCase& c : cases) {
    EXPECT_EQ(MoveMenuSelection(c.input, c.from, c.left, c.right), c.expected)
        << "input " << c.input << " from " << c.from << " in " << c.left << "+" << c.right;
  }
}

TEST(MenuSelection, ArrowsNeverLeaveTheMenu) {
  for (int left = 1; left <= 9; ++left) {
    for (int right = 0; right <= 23; ++right) {
      for (int s = 1; s <= left + right; ++s) {
        for (int input : {kInputUp, kInputDown, kInputLeft, kInputRight, kInputPgUp, kInputPgDn}) {
          int to = MoveMenuSelection(input, s, left, right);
          ASSERT_GE(to, 1) << left << "+" << right << " from " << s << " input " << input;
          ASSERT_LE(to, left + right) << left << "+" << right << " from " << s << " input " << input;
        }
      }
    }
  }
}

TEST(MenuHitTest, ItemsStatusLineAndElsewhere) {
  MenuGeometry g{9, 9, 12, 7, 30, 52, 26};
  struct Case {
    int column, row, input, item;
  };
  // clang-format off
  const Case cases[] = {
      {40, 1, kInputF1, 0},    {7, 12, kInputEnter, 1},  {36, 20, kInputEnter, 9}, {37, 12, kInputNone, 0},
      {6, 12, kInputNone, 0},  {7, 21, kInputNone, 0},   {52, 12, kInputEnter, 10}, {77, 20, kInputEnter, 18},
      {78, 20, kInputNone, 0}, {60, 11, kInputNone, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    MenuHit hit = HitTestMenu(g, uint16_t((c.column - 1) * 8 + 3), uint16_t((c.row - 1) * 8 + 5));
    EXPECT_EQ(hit.input, c.input) << c.column << "," << c.row;
    EXPECT_EQ(hit.item, c.item) << c.column << "," << c.row;
  }
}

std::vector<uint8_t> Ticker(std::vector<std::string> messages) {
  std::vector<uint8_t> t;
  for (const std::string& m : messages) {
    t.push_back(uint8_t(m.size()));
    t.insert(t.end(), m.begin(), m.end());
  }
  t.push_back(0);
  return t;
}

std::string RowText(const std::array<uint8_t, 160>& row) {
  std::string s;
  for (int k = 0; k < 80; ++k) s += row[size_t(2 * k)] ? char(row[size_t(2 * k)]) : ' ';
  return s;
}

TEST(Ticker, EntersHoldsCentredLeavesAndStartsAgain) {
  std::vector<uint8_t> t = Ticker({"HELLO", "AB"});
  TickerState st;
  std::array<uint8_t, 160> row{};
  ASSERT_TRUE(TickerStep(t, st, row));
  EXPECT_EQ(RowText(row).substr(79), "H");  // enters at the right edge
  EXPECT_EQ(row[79 * 2 + 1], 0x07);
  EXPECT_EQ(row[78 * 2 + 1], 0x00);
  // Until the middle of the message is at the middle of the screen.
  int steps = 1;
  while (st.scroll != (5 + 1) / 2 - 40) {
    ASSERT_TRUE(TickerStep(t, st, row));
    ++steps;
  }
  EXPECT_EQ(RowText(row).find("HELLO"), 37u);
  for (int h = 0; h < kTickerHoldSteps; ++h) EXPECT_FALSE(TickerStep(t, st, row));
  EXPECT_TRUE(TickerStep(t, st, row));
  EXPECT_EQ(RowText(row).find("HELLO"), 36u);
  while (st.position == 0) ASSERT_TRUE(TickerStep(t, st, row));
  EXPECT_EQ(RowText(row), std::string(80, ' '));  // the last step shows it gone
  EXPECT_EQ(st.position, 6u);
  while (st.position == 6) TickerStep(t, st, row);
  // After the last message the first begins again from the right edge.
  ASSERT_TRUE(TickerStep(t, st, row));
  EXPECT_EQ(st.position, 0u);
  EXPECT_EQ(RowText(row).substr(79), "H");
}

TEST(Ticker, EmptyListsAndCutShortTickersShowNothingWrong) {
  TickerState st;
  std::array<uint8_t, 160> row{};
  EXPECT_FALSE(TickerStep({0}, st, row));
  EXPECT_FALSE(TickerStep({}, st, row));
  // A length byte promising more than the ticker holds: the missing characters read as the end.
  std::vector<uint8_t> cut = {10, 'A', 'B'};
  TickerState s2;
  for (int i = 0; i < 400; ++i) {
    if (!TickerStep(cut, s2, row)) continue;
    for (int k = 0; k < 80; ++k) {
      uint8_t c = row[size_t(2 * k)];
      ASSERT_TRUE(c == 0 || c == 'A' || c == 'B') << int(c);
    }
  }
}

TEST(ElapsedClock, SecondsAcrossMidnightAndTheDigits) {
  EXPECT_EQ(ElapsedSeconds(1000, 1000), 0u);
  EXPECT_EQ(ElapsedSeconds(1000 + 182, 1000), 9u);  // 182 ticks are 9.996 s
  EXPECT_EQ(ElapsedSeconds(1000 + 183, 1000), 10u);
  EXPECT_EQ(ElapsedSeconds(10, kTicksPerDay - 10), 1u);  // 20 ticks, across midnight
  std::array<uint8_t, 20> cells = ClockCells(3600 * 12 + 60 * 34 + 56);
  std::string text;
  for (int i = 0; i < 10; ++i) text += char(cells[size_t(2 * i)]);
  EXPECT_EQ(text, "[12:34:56]");
  EXPECT_EQ(cells[1], 0x08);  // '['
  EXPECT_EQ(cells[3], 0x07);  // a digit
  EXPECT_EQ(cells[7], 0x08);  // ':'
}

struct BoxCase {
  std::string before;
  uint8_t key;
  bool upper;
  std::string after, echo;
  bool done;
};

TEST(PasswordBox, EveryKeyOfTheInput) {
  const std::string rub = "\b \b";
  const BoxCase cases[] = {
      {"", 'a', true, "A", "A", false},
      {"", 'a', false, "a", "a", false},
      {"AB", 8, true, "A", rub, false},
      {"", 8, true, "", "", false},
      {"ABC", 27, true, "", rub + rub + rub, false},
      {"", 27, true, "", "", true},
      {"XY", 13, false, "XY", "", true},
      {"", 0, true, "", "", false},
      {"", 7, true, "", "", false},
      {std::string(24, 'Q'), 'Z', true, std::string(24, 'Q'), "", false},
      {std::string(23, 'Q'), 'Z', true, std::string(23, 'Q') + "Z", "Z", false},
      {"", 0xE9, false, "\xE9", "\xE9", false},
  };
  for (const BoxCase& c : cases) {
    std::string text = c.before;
    bool done = false;
    std::string echo = EditBoxKey(text, c.key, c.upper, done);
    EXPECT_EQ(text, c.after) << "key " << int(c.key) << " on '" << c.before << "'";
    EXPECT_EQ(echo, c.echo) << "key " << int(c.key);
    EXPECT_EQ(done, c.done) << "key " << int(c.key);
  }
}

}  // namespace
