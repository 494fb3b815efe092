#include <gtest/gtest.h>

#include "program/forms/form_screen.h"
#include "program/forms/forms.h"
#include "program/forms/reader_form.h"
#include "support/reader_run.h"
#include "program/services/text_rows.h"

namespace {

using namespace std::string_literals;
using readertest::Screen;

std::vector<uint8_t> ReaderScreen() {
  Screen s(56);
  s.At(1, 1, "READER FORM");
  for (int row : {33, 35, 37, 39}) s.At(9, row, "[ ] choice");
  s.At(20, 41, "Total:");
  for (int row : {43, 45, 47}) s.At(30, row, std::string(44, '_'), 0x08);
  s.At(1, 53, "End of the form");
  return s.cells;
}

class ReaderFormRun : public readertest::ReaderRun {
 protected:
  void SetUp() override {
    ReaderRun::SetUp();
    if (IsSkipped()) return;
    PutItem(ReaderScreen());
    PrinterInit();
  }
  readertest::RunResult RunForm(const std::string& script) {
    return Run(script, [] { ReaderForm(WorkBuffer, 56); });
  }
  std::string Total() {
    std::string t;
    for (int c = 27; c <= 32; ++c) t += char(Cell(c, 41)[0]);
    return t;
  }
};

TEST_F(ReaderFormRun, TotalsOfTheFourBoxes) {
  struct Case {
    bool box2, box3, box4, box5;
    const char* total;
  };
  // clang-format off
  const Case cases[] = {
      {false, false, false, false, "0     "}, {false, false, false, true, "2     "},
      {false, false, true, false, "3     "},  {false, false, true, true, "5     "},
      {true, false, false, false, "12    "},  {false, true, false, true, "14    "},
      {true, false, true, false, "15    "},   {false, true, true, true, "17    "},
  };
  // clang-format on
  for (const Case& c : cases) {
    const bool ticks[] = {c.box2, c.box3, c.box4, c.box5};
    const int rows[] = {33, 35, 37, 39};
    for (int i = 0; i < 4; ++i) Cell(10, rows[i])[0] = ticks[i] ? 0xFB : 0x00;
    ShowTotal();
    EXPECT_EQ(Total(), c.total) << c.box2 << c.box3 << c.box4 << c.box5;
    EXPECT_EQ(Cell(27, 41)[1], 0x0C);
  }
}

TEST_F(ReaderFormRun, FilledInAndSavedUnderTheAlias) {
  auto run = RunForm(
      "until text \"EADER FORM\"\n"
      "key Enter\n"  // the pass field
      "key Space\n"  // box 2: clears box 3 and skips it
      "key Space\n"  // box 4
      "key Tab\n"    // box 5 left alone
      "type \"Zebra fan\"\n"
      "key Enter Enter\n"
      "key Enter\n"  // past the last field: the end scrolls into view, the menu opens
      "until text \"F5-Print  F8-Save  F10-Abort  Esc-Resume\"\n"
      "expect text \"nd of the form\"\n"
      "key F8\n"
      "until text \"Save ________.FRM (Please enter your alias)\"\n"
      "type \"st.ri pes9\"\n"  // a dot and a space are not taken, nor a ninth character
      "until text \"Save STRIPES9.FRM\"\n"
      "key Enter\n"
      "wait 20s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  auto lines = Lines("STRIPES9.FRM");
  ASSERT_EQ(lines.size(), 56u);
  EXPECT_EQ(lines[0], "\0EADER FORM"s);
  EXPECT_EQ(lines[32], "\0       [\xFB] choice"s);
  EXPECT_EQ(lines[34], "\0       [\0] choice"s);
  EXPECT_EQ(lines[36], "\0       [\xFB] choice"s);
  EXPECT_EQ(lines[38], "\0       [ ] choice"s);
  EXPECT_EQ(lines[40], "\0                  Total: 15"s);
  EXPECT_EQ(lines[42], "\0"s + std::string(28, ' ') + "Zebra fan" + std::string(35, '_'));
  EXPECT_EQ(lines[44], "\0"s + std::string(28, ' ') + std::string(44, '_'));
}

TEST_F(ReaderFormRun, PrintedAsTheScreenShowsIt) {
  auto run = RunForm(
      "until text \"EADER FORM\"\n"
      "key Enter Down Space\n"  // box 3 this time
      "key Esc\n"
      "until text \"F5-Print\"\n"
      "key F5\n"
      "wait 10s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  std::string printed = FileText("LPT1.TXT");
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), '\x0C');
  EXPECT_NE(printed.find("Total: 12\r\n"), std::string::npos);
  EXPECT_NE(printed.find("[\xFB] choice"), std::string::npos);
  EXPECT_EQ(printed.find("F5-Print"), std::string::npos) << "the menu is not part of the print";
}

TEST_F(ReaderFormRun, SecondSaveUnderTheSameAliasAsksFirst) {
  WriteFile("ZEB.FRM", "mine\r\n");
  auto run = RunForm(
      "until text \"EADER FORM\"\n"
      "key Esc\nuntil text \"F5-Print\"\nkey F8\n"
      "until text \"Please enter your alias\"\n"
      "type \"zeb\"\nkey Enter\n"
      "until text \"Overwrite ZEB.FRM? [Y/N/Abort]\"\n"
      "key n\n"
      "until text \"Save ________.FRM\"\n"
      "key Enter\n"
      "until text \"Abort? [Y/N]\"\n"
      "key y\n"
      "wait 10s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  EXPECT_EQ(FileText("ZEB.FRM"), "mine\r\n");
}

TEST_F(ReaderFormRun, EscInTheMenuGoesBackToTheSameField) {
  auto run = RunForm(
      "until text \"EADER FORM\"\n"
      "key Enter Space Space Tab\n"  // on field 6
      "type \"ab\"\n"
      "key Esc\nuntil text \"Esc-Resume\"\nkey Esc\n"
      "wait 1s\n"
      "type \"X\"\n"                // the field is entered again at its first cell
      "key Up Up Up Up Up Up Up\n"  // up to field 1 and no further
      "key Esc\nuntil text \"Esc-Resume\"\nkey F10\n"
      "wait 10s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  EXPECT_EQ(Cell(30, 43)[0], 'X');
  EXPECT_EQ(Cell(31, 43)[0], 'a');
  EXPECT_EQ(Cell(32, 43)[0], 'b');
  EXPECT_EQ(Cell(10, 35)[0], 0x00) << "box 3 was cleared by box 2";
}

}  // namespace
