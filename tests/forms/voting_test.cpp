#include <gtest/gtest.h>

#include "program/forms/forms.h"
#include "support/reader_run.h"
#include "program/services/scroll.h"

namespace {

using namespace std::string_literals;
using readertest::Screen;

// Three questions: boxes 1..3 on rows 5..7, 4..5 on rows 10..11, 6..8 on rows 30..32, all in column 5.
std::vector<uint8_t> VotingItem() {
  VotingHeader h;
  h.FormRows = 40;
  h.BoxColumn = 5;
  const int rows[] = {5, 6, 7, 10, 11, 30, 31, 32};
  h.BoxRow[0] = 3;
  for (int i = 0; i < 8; ++i) h.BoxRow[i + 1] = uint16_t(rows[i]);
  h.GroupEnd = {0, 3, 5, 8};
  Screen screen(40);
  screen.At(1, 1, "VOTE FOR THE BEST");
  for (int row : rows) screen.At(4, row, "[ ] option");
  std::vector<uint8_t> item(kVotingHeaderBytes);
  EncodeVotingHeader(h, item.data());
  item.insert(item.end(), screen.cells.begin(), screen.cells.end());
  return item;
}

class Voting : public readertest::ReaderRun {
 protected:
  void SetUp() override {
    ReaderRun::SetUp();
    if (IsSkipped()) return;
    PutItem(VotingItem());
  }
  readertest::RunResult RunVoting(const std::string& script) {
    return Run(script, [] { VotingForm(WorkBuffer); });
  }
  static constexpr const char* kTickThree =
      "until text \"FOR THE BEST\"\n"
      "key Down Down Enter\n"  // question 1, option 2
      "key Enter\n"            // question 2, option 1
      "key Down Down Enter\n"  // question 3, option 3: straight to the menu
      "until text \"F8-Save  F10-Abort  Esc-Resume\"\n";
};

TEST_F(Voting, TicksAreSavedAsFbBytesUnderTheDefaultName) {
  auto run = RunVoting(std::string(kTickThree) +
                       "key F8\n"
                       "until text \"Save VOTING.ZEB__ (Enter a file name)\"\n"
                       "key Enter\n"
                       "wait 20s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  auto lines = Lines("VOTING.ZEB");
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines[0], "\0OTE FOR THE BEST"s);
  EXPECT_EQ(lines[4], "   [\0] option"s) << "cleared by the tick beside it";
  EXPECT_EQ(lines[10], "   [\0] option"s);
  EXPECT_EQ(lines[5], "   [\xFB] option");
  EXPECT_EQ(lines[9], "   [\xFB] option");
  EXPECT_EQ(lines[31], "   [\xFB] option");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[39], "");
}

TEST_F(Voting, TickingAnotherOptionClearsTheFirstAndMovesOn) {
  auto run = RunVoting(
      "until text \"FOR THE BEST\"\n"
      "key Down Enter\n"                    // box 1, on to box 4
      "key Up Up Enter\n"                   // box 2 clears box 1, on to box 4 again
      "key Up Up Up Up Up Up Down Enter\n"  // past box 1 to the top, which stays; box 1 again
      "key Esc\n"
      "until text \"Esc-Resume\"\n"
      "key F10\n"
      "wait 10s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  EXPECT_EQ(Cell(5, 5)[0], 0xFB);
  EXPECT_EQ(Cell(5, 6)[0], 0x00) << "the program cleared the tick beside it";
  EXPECT_EQ(Cell(5, 7)[0], 0x00);
  EXPECT_EQ(Cell(5, 10)[0], ' ') << "a question never answered keeps the form's characters";
  EXPECT_EQ(Cell(5, 6)[1], 0x0F);
  EXPECT_FALSE(FileThere("VOTING.ZEB"));
}

TEST_F(Voting, SecondSaveAsksBeforeOverwriting) {
  WriteFile("VOTING.ZEB", "an earlier vote\r\n");
  auto run = RunVoting(std::string(kTickThree) +
                       "key F8\n"
                       "until text \"Enter a file name\"\n"
                       "key Enter\n"
                       "until text \"Overwrite VOTING.ZEB? [Y/N/Abort]\"\n"
                       "key n\n"
                       "until text \"Save VOTING.ZEB\"\n"
                       "key Esc\n"
                       "type \"mine.txt\"\n"
                       "key Enter\n"
                       "wait 20s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  EXPECT_EQ(FileText("VOTING.ZEB"), "an earlier vote\r\n");
  EXPECT_EQ(Lines("MINE.TXT").size(), 40u);

  PutItem(VotingItem());
  ResetScroll();  // as the browser does after every form
  run = RunVoting(std::string(kTickThree) +
                  "key F8\n"
                  "until text \"Enter a file name\"\n"
                  "key Enter\n"
                  "until text \"Overwrite VOTING.ZEB? [Y/N/Abort]\"\n"
                  "key y\n"
                  "wait 20s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  EXPECT_EQ(Lines("VOTING.ZEB").size(), 40u);
}

TEST_F(Voting, AbortAtTheOverwriteQuestionKeepsTheFile) {
  WriteFile("VOTING.ZEB", "kept\r\n");
  auto run = RunVoting(std::string(kTickThree) +
                       "key F8\nuntil text \"Enter a file name\"\nkey Enter\n"
                       "until text \"Overwrite\"\nkey a\nwait 10s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(FileText("VOTING.ZEB"), "kept\r\n");
}

TEST_F(Voting, EscClearsTheNameAndASecondEscAsksToAbort) {
  auto run = RunVoting(std::string(kTickThree) +
                       "key F8\nuntil text \"Enter a file name\"\n"
                       "key Esc\n"
                       "until text \"Save ____________ (Enter a file name)\"\n"
                       "key Esc\n"
                       "until text \"Abort? [Y/N]\"\n"
                       "key n\n"
                       "until text \"Save VOTING.ZEB\"\n"
                       "key Esc Esc\n"
                       "until text \"Abort? [Y/N]\"\n"
                       "key y\n"
                       "wait 10s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  EXPECT_FALSE(FileThere("VOTING.ZEB"));
}

// A device name or a name of dots would send the form to the printer or outside this directory.
TEST_F(Voting, NamesThatAreNotFilesHereAreRefused) {
  auto run = RunVoting(std::string(kTickThree) +
                       "key F8\nuntil text \"Enter a file name\"\nkey Esc\n"
                       "type \"prn.txt\"\nkey Enter\n"
                       "until text \"Invalid name !\"\nkey Space\n"
                       "until text \"Save VOTING.ZEB\"\nkey Esc\n"
                       "type \"..\"\nkey Enter\n"
                       "until text \"Invalid name !\"\nkey Space\n"
                       "until text \"Save VOTING.ZEB\"\nkey Esc\n"
                       "type \"a/b\\\\c:d\"\nkey Enter\n"
                       "wait 20s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  EXPECT_FALSE(FileThere("PRN.TXT"));
  EXPECT_EQ(FileText("LPT1.TXT"), "");
  EXPECT_TRUE(FileThere("ABCD")) << "slash, backslash and colon are not taken";
}

TEST_F(Voting, AFailedSaveSaysSoAndKeepsTheAnswers) {
  std::filesystem::create_directory(dir_ / "VOTING.ZEB");
  auto run = RunVoting(std::string(kTickThree) +
                       "key F8\nuntil text \"Enter a file name\"\nkey Enter\n"
                       "until text \"I/O Error !\"\nkey Space\n"
                       "until text \"Save VOTING.ZEB\"\nkey Esc\n"
                       "type \"SECOND\"\nkey Enter\n"
                       "wait 20s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  auto lines = Lines("SECOND");
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines[31], "   [\xFB] option");
}

}  // namespace
