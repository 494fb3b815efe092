#include <gtest/gtest.h>

#include "program/forms/application_form.h"
#include "program/forms/form_screen.h"
#include "program/forms/forms.h"
#include "support/reader_run.h"

namespace {

using namespace std::string_literals;
using readertest::Screen;

constexpr int kRows = 44;

// The fields on a plain drawing: labels, boxes as [ ], the list row with its bar, four closing rows.
std::vector<uint8_t> ApplicationScreen() {
  Screen s(kRows);
  s.At(1, 1, "APPLICATION");
  s.At(1, 3, "Name").At(1, 7, "Group").At(1, 25, "Skills").At(1, 29, "Tools");
  s.At(21, 11, "[ ]").At(36, 11, "[ ]");
  for (int row = 16; row <= 21; ++row) s.At(21, row, "[ ]");
  s.At(18, 40, "\xB3", 0x08);
  for (int row = 41; row <= 44; ++row) s.At(1, row, "closing row " + std::to_string(row));
  return s.cells;
}

class ApplicationRun : public readertest::ReaderRun {
 protected:
  void SetUp() override {
    ReaderRun::SetUp();
    if (IsSkipped()) return;
    PutItem(ApplicationScreen());
  }
  readertest::RunResult RunForm(const std::string& script) {
    return Run(script, [] { ApplicationForm(WorkBuffer, kRows); });
  }
};

TEST_F(ApplicationRun, MovesPastTheSubFieldsOfEmptyGridRows) {
  ShowForm(ApplicationScreen().data(), kRows);
  Cell(22, 17)[0] = 0xFB;  // grid row 2 (fields 11..14) is switched on
  Cell(22, 21)[0] = 0xFB;  // and row 6 (27..30)
  struct Case {
    int from, move, to;
  };
  // clang-format off
  const Case cases[] = {
      {1, -1, 1},   {2, 1, 3},     {7, -1, 3},    {31, -1, 27},  {7, 1, 11},   {11, 1, 12},
      {14, 1, 15},  {15, -1, 11},  {12, -1, 11},  {19, 1, 23},   {27, 1, 28},  {30, 1, 31},
      {11, -1, 7},  {100, 1, 100}, {33, 1, 34},   {5, 0, 5},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ApplicationMove(c.from, c.move), c.to) << c.from << " by " << c.move;
}

TEST_F(ApplicationRun, TheListGrowsAndShrinksAndIsSavedWithItsRows) {
  auto run = RunForm(
      "until text \"APPLICATION\"\n"
      "type \"Ada\"\nkey Tab Tab\n"  // fields 1, 2
      "key Space\n"                  // box 3 ticked, box 4 skipped
      "type \"42\"\nkey Tab Tab\n"   // 5, 6
      "key Space\n"                  // main box 7: its row is on
      "key Space Tab Tab\n"          // 8 ticked, 9, 10
      "wait 1s\n"
      "key Tab Tab Tab Tab Tab\n"  // 11, 15, 19, 23, 27: rows off, sub-fields skipped
      "key Tab Tab\n"              // 31, 32
      "wait 2s\n"
      "type \"first\"\nkey Down\n"  // a row opens below field 33
      "type \"second\"\nkey Down\n"
      "type \"third\"\nkey Down\n"
      "wait 1s\n"
      "key Up\n"  // the empty fourth row goes again
      "key Esc\n"
      "until text \"F8-Save  F10-Abort  Esc-Resume\"\n"
      "key F8\n"
      "until text \"Save ________.APP (Please enter your alias)\"\n"
      "type \"ada\"\nkey Enter\n"
      "wait 20s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  auto lines = Lines("ADA.APP");
  ASSERT_EQ(lines.size(), size_t(kRows + 2)) << "one line more for each row added";
  EXPECT_EQ(lines[2], "Name                Ada");
  EXPECT_EQ(lines[10], "                    [\xFB]            [\0]"s) << "the pair's other box is cleared";
  EXPECT_EQ(lines[11], "                     42");
  EXPECT_EQ(lines[15], "                    [\xFB]           \xFB");
  EXPECT_EQ(lines[39], "                 \xB3    first");
  EXPECT_EQ(lines[40], "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xB3\0\0\0\0second"s);
  EXPECT_EQ(lines[41], "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xB3\0\0\0\0third"s);
  EXPECT_EQ(lines[42], "closing row 41");
  EXPECT_EQ(lines[45], "closing row 44");
}

TEST_F(ApplicationRun, AnEmptyMainBoxEmptiesItsRow) {
  auto run = RunForm(
      "until text \"APPLICATION\"\n"
      "key Tab Tab Tab Tab Tab Tab\n"  // to field 7
      "key Space Space Up Up\n"        // 7 on, 8 ticked, back to 7
      "key Space\n"                    // 7 off again
      "wait 1s\n"
      "key Esc\nuntil text \"Esc-Resume\"\nkey F8\n"
      "until text \"alias\"\ntype \"g\"\nkey Enter\n"
      "wait 10s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  auto lines = Lines("G.APP");
  ASSERT_EQ(lines.size(), size_t(kRows));
  EXPECT_EQ(lines[15], "                    [\0]"s) << "the sub-field's tick went with its main box";
}

TEST_F(ApplicationRun, AListRowWithTextOrTheFirstRowIsNotDeleted) {
  auto run = RunForm(
      "until text \"APPLICATION\"\n"
      "key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab\n"  // to field 33
      "wait 2s\n"
      "key Up\n"  // the first list row stays
      "key Tab\n"
      "type \"x\"\nkey Down\n"
      "type \"kept\"\nkey Up\n"  // a row with text stays
      "key Esc\nuntil text \"Esc-Resume\"\nkey F8\n"
      "until text \"alias\"\ntype \"l\"\nkey Enter\n"
      "wait 10s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  EXPECT_EQ(ListCount, 34);
  auto lines = Lines("L.APP");
  ASSERT_EQ(lines.size(), size_t(kRows + 1));
  EXPECT_EQ(lines[39], "                 \xB3    x");
  EXPECT_EQ(lines[40], "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xB3\0\0\0\0kept"s);
  EXPECT_EQ(lines[41], "closing row 41") << "the closing rows were pushed down once";
}

TEST_F(ApplicationRun, TheListStopsAtField100) {
  ShowForm(ApplicationScreen().data(), kRows);
  ListCount = kFirstListField;
  for (int field = kFirstListField + 1; field <= kLastListField; ++field) {
    ASSERT_TRUE(InsertListRow(uint16_t(field))) << field;
  }
  EXPECT_FALSE(InsertListRow(kLastListField + 1));
  EXPECT_EQ(ListCount, kLastListField);
  // The closing rows went down by 67 rows, below the last list row; the scratch rows were not reached.
  EXPECT_EQ(Cell(1, 41 + 67)[0], 'c');
  EXPECT_EQ(Cell(18, 40 + 67)[0], 0xB3);
  EXPECT_LT(44 + 67, int(kMaxFormRows));
}

}  // namespace
