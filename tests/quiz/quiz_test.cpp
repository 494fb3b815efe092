#include <gtest/gtest.h>

#include "pc/core/ports.h"
#include "program/quiz/quiz.h"
#include "program/quiz/quiz_view.h"
#include "support/reader_run.h"

namespace {

using readertest::Screen;

constexpr int kBoxColumn = 5, kHeight = 4;
int QuestionRow(int q) { return 13 + (q - 1) * 7; }

// Ten questions, seven rows apart: the question, a blank row, options A..D with their boxes.
std::vector<uint8_t> QuizItem(const std::array<int, 10>& correct) {
  QuizHeader h;
  h.Rows = 83;
  h.BoxColumn = kBoxColumn;
  Screen page(83);
  page.At(3, 2, "QUIZ ON THE ISSUE");
  for (int q = 1; q <= 10; ++q) {
    page.At(3, QuestionRow(q), "Question " + std::to_string(q));
    for (int o = 1; o <= 4; ++o) {
      int row = QuestionRow(q) + 1 + o;
      h.BoxRow[size_t((q - 1) * 4 + o - 1)] = uint16_t(row);
      page.At(4, row, "[ ] " + std::string(1, char('A' + o - 1)) + ") option");
    }
    h.Height[size_t(q - 1)] = kHeight;
    h.Correct[size_t(q - 1)] = uint16_t(correct[size_t(q - 1)]);
  }
  std::vector<uint8_t> item(kQuizHeaderBytes);
  EncodeQuizHeader(h, item.data());
  item.insert(item.end(), page.cells.begin(), page.cells.end());
  return item;
}

// The keys a reader presses from the top of the page to give these answers (0: none).
std::string Answers(const std::array<int, 10>& given) {
  std::string script = "until text \"QUIZ ON THE ISSUE\"\nkey Down\n";
  for (int g : given) {
    if (g == 0) script += "key Down Down Down Down\n";
    for (int k = 1; k < g; ++k) script += "key Down\n";
    if (g != 0) script += "key Enter\n";
    script += "wait 1s\n";
  }
  return script;
}

class QuizRun : public readertest::ReaderRun {
 protected:
  readertest::RunResult RunOn(const std::array<int, 10>& correct, const std::string& script) {
    PutItem(QuizItem(correct));
    return Run(script, [] { RunQuiz(WorkBuffer); });
  }
  static constexpr std::array<int, 10> kCorrect = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2};
};

TEST_F(QuizRun, MissedQuestionsAreReviewedThenScored) {
  auto run = RunOn(kCorrect, Answers({1, 2, 1, 4, 0, 2, 3, 4, 1, 2}) +
                                 "until text \"Are you done? (Y/N)\"\n"
                                 "key y\n"
                                 "until text \"You missed #3:\"\n"
                                 "expect row 13 \"  Question 3\"\n"
                                 "expect text \"The answer you gave was \\\"A\\\"\"\n"
                                 "expect text \"The correct answer was \\\"C\\\"\"\n"
                                 "expect text \"[\u221A] A) option\"\n"
                                 "key Space\n"
                                 "until text \"You missed #5:\"\n"
                                 "expect text \"You didn't give an answer.\"\n"
                                 "expect text \"The correct answer was \\\"A\\\"\"\n"
                                 "key Space\n"
                                 "until text \"You scored 8/10.\"\n"
                                 "expect text \"Press a key to continue...\"\n"
                                 "expect no text \"You missed\"\n"
                                 "key Space\n"
                                 "wait 5s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
}

TEST_F(QuizRun, AllRightShowsNoReview) {
  auto run = RunOn(kCorrect, Answers(kCorrect) +
                                 "until text \"Are you done?\"\nkey y\n"
                                 "until text \"You scored 10/10.\"\n"
                                 "expect no text \"You missed\"\n"
                                 "key Enter\nwait 5s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
}

TEST_F(QuizRun, AbortLeavesWithoutAScore) {
  auto run = RunOn(kCorrect,
                   "until text \"QUIZ ON THE ISSUE\"\n"
                   "key Up Up Down Enter\n"  // up at the top stays there; option A of question 1
                   "key Esc\n"
                   "until text \"Do you want to abort? (Y/N)\"\n"
                   "key n\n"
                   "wait 1s\n"
                   "expect no text \"abort\"\n"
                   "key Esc\nuntil text \"Do you want to abort?\"\n"
                   "key y\n"
                   "wait 5s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
  EXPECT_EQ(Cell(kBoxColumn, QuestionRow(1) + 2)[0], 0xFB);
}

TEST_F(QuizRun, FinishingEarlyReviewsEveryUnansweredQuestion) {
  std::string script =
      "until text \"QUIZ ON THE ISSUE\"\n"
      "key F10\nuntil text \"Are you done? (Y/N)\"\nkey Esc\nwait 1s\n"
      "key Down Down F10\nuntil text \"Are you done?\"\nkey y\n";
  for (int q = 1; q <= 10; ++q) {
    script += "until text \"You missed #" + std::to_string(q) + ":\"\n";
    script += "expect text \"You didn't give an answer.\"\nkey Space\n";
  }
  script += "until text \"You scored 0/10.\"\nkey Space\nwait 5s\n";
  auto run = RunOn(kCorrect, script);
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
}

TEST_F(QuizRun, DownOnTheLastBoxAsksToFinishAndNoGoesBack) {
  auto run = RunOn(kCorrect, Answers({1, 1, 1, 1, 1, 1, 1, 1, 1, 0}) +
                                 "until text \"Are you done?\"\n"  // Down from box 40
                                 "key n\nwait 1s\n"
                                 "key Enter\n"  // box 40 ticked: D of question 10
                                 "until text \"Are you done?\"\nkey y\n"
                                 "until text \"You missed #2:\"\nkey Space\n"
                                 "until text \"You missed #3:\"\nkey Space\n"
                                 "until text \"You missed #4:\"\nkey Space\n"
                                 "until text \"You missed #6:\"\nkey Space\n"
                                 "until text \"You missed #7:\"\nkey Space\n"
                                 "until text \"You missed #8:\"\nkey Space\n"
                                 "until text \"You missed #10:\"\n"
                                 "expect text \"The answer you gave was \\\"D\\\"\"\nkey Space\n"
                                 "until text \"You scored 3/10.\"\nkey Space\nwait 5s\n");
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.failures, "");
}

class QuizView : public readertest::ReaderRun {};

uint16_t StartAddress() {
  pc::Out8(CrtcPort, 0x0C);
  uint16_t high = pc::In8(uint16_t(CrtcPort + 1));
  pc::Out8(CrtcPort, 0x0D);
  return uint16_t(high << 8 | pc::In8(uint16_t(CrtcPort + 1)));
}

TEST_F(QuizView, ThePageFollowsTheCursorThreeRowsAtATime) {
  struct Case {
    int top, row, follow, centre;
  };
  // clang-format off
  const Case cases[] = {
      {0, 1, 0, 0},   {0, 16, 0, 3},  {0, 17, 3, 4},   {0, 30, 15, 17},
      {15, 24, 12, 11}, {3, 1, 0, 0}, {30, 40, 30, 27}, {12, 23, 12, 10},
  };
  // clang-format on
  pc::con::Window(1, 1, 80, pc::con::kMaxRows);
  for (const Case& c : cases) {
    ViewTop = int16_t(c.top);
    pc::con::GotoXY(1, c.row);
    QuizFollowCursor();
    EXPECT_EQ(ViewTop, c.follow) << c.top << " " << c.row;
    if (c.follow != c.top) {
      EXPECT_EQ(StartAddress(), c.follow * 80) << "the view moved by the CRTC";
    }
    ViewTop = int16_t(c.top);
    CentreCursor();
    EXPECT_EQ(ViewTop, c.centre) << c.top << " " << c.row;
  }
}

}  // namespace
