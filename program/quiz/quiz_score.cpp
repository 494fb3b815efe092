// Marking: the review of every missed question in a frame over the page, then the score.
#include <array>
#include <cstring>
#include <string>

#include "pc/runtime/console.h"
#include "program/quiz/quiz_view.h"

namespace {

// A box holding this character counts as ticked, so the reader's answers are read back from the
// page in video memory.
constexpr uint8_t kTickedBox = 0xFB;
// Offset 28000 is 175 * 160, so the 4000 bytes of one screen end at 32000. The score box's 800
// bytes from 31200 lie inside this area, which works because Review puts the page back before
// ScoreBox saves its rows.
constexpr uint16_t kReviewSaveAt = 28000;  // video rows 175..199
constexpr uint16_t kScoreSaveAt = 31200;   // video rows 195..199

// A header position outside the 80 by 200 cells counts as unticked instead of being read.
bool Ticked(int box) {
  int column = Quiz.BoxColumn, row = Quiz.BoxRow[box - 1];
  if (column < 1 || column > 80 || row < 1 || row > 200) return false;
  return QuizCell(column, row)[0] == kTickedBox;
}

void FillRow(int screen_row, uint8_t character, uint8_t attribute) {
  if (screen_row < 1 || screen_row > 25) return;  // a frame stretched past the screen by a bad header
  uint8_t* cell = QuizCell(1, ViewTop + screen_row);
  for (int i = 0; i < 80; ++i) {
    cell[2 * i] = character;
    cell[2 * i + 1] = attribute;
  }
}

// QuizKey takes both bytes of an extended key, so no second byte is left to end the next wait.
void WaitAnyKey() {
  HideQuizCursor();
  QuizKey();
}

std::string Letter(int option) { return std::string(1, char(64 + option)); }

void Review(int q, int given, int correct) {
  int h = Quiz.Height[q - 1];
  // CentreCursor aims this row at screen row 13, which puts the question's first box on screen row
  // 11 + h: row 11 for h = 0, row 13 for h = 2. Near the top of the page the view stops at ViewTop
  // 0 and the box stands higher.
  pc::con::GotoXY(1, Quiz.BoxRow[(q - 1) * kQuizOptions] - h + 2);
  CentreCursor();
  // Taken after the scrolling, because the address depends on ViewTop.
  uint8_t* view = QuizCell(1, ViewTop + 1);
  uint8_t* save = pc::Ptr(pc::kTextVideoSeg, kReviewSaveAt);
  std::memmove(save, view, 4000);

  FillRow(6, 0xC4, 0x07);
  FillRow(7, ' ', 0x0C);
  QuizText(26, 7, "        You missed #" + std::to_string(q) + ":       " + (q < 10 ? " " : ""), 0x0C);
  FillRow(8, 0xC4, 0x07);
  FillRow(16 + h, 0xC4, 0x07);
  FillRow(17 + h, ' ', 0x0C);
  FillRow(18 + h, ' ', 0x0C);
  if (given > 0) QuizText(26, 17 + h, " The answer you gave was \"" + Letter(given) + "\"  ", 0x0C);
  else QuizText(26, 17 + h, "  You didn't give an answer. ", 0x0C);
  QuizText(26, 18 + h, "  The correct answer was \"" + Letter(correct) + "\"  ", 0x0C);
  FillRow(19 + h, 0xC4, 0x07);

  WaitAnyKey();
  std::memmove(view, save, 4000);
}

void ScoreBox(int score) {
  uint8_t* rows = QuizCell(1, ViewTop + 11);
  uint8_t* save = pc::Ptr(pc::kTextVideoSeg, kScoreSaveAt);
  std::memmove(save, rows, 800);
  const std::string line(32, '\xC4'), blank(32, ' ');
  QuizText(24, 11, "\xDA" + line + "\xBF", 0x07);
  for (int row = 12; row <= 14; ++row) QuizText(24, row, "\xB3" + blank + "\xB3", 0x07);
  QuizText(24, 15, "\xC0" + line + "\xD9", 0x07);
  // The extra blank for a one-digit score keeps the text 30 columns wide, as the prompt below it
  // is.
  QuizText(26, 12, "       You scored " + std::to_string(score) + "/10.      " + (score < 10 ? " " : ""), 0x0C);
  QuizText(26, 14, "  Press a key to continue...  ", 0x0C);
  WaitAnyKey();
  std::memmove(rows, save, 800);
}

}  // namespace

void ScoreQuiz() {
  std::array<bool, kQuizQuestions> right{};
  std::array<int, kQuizQuestions> given{};
  int score = 0;
  for (int q = 1; q <= kQuizQuestions; ++q) {
    // Boxes are numbered through the whole page: question 3 starts at box 9, so its option 2 is
    // box 10.
    int first = (q - 1) * kQuizOptions + 1;
    int correct = Quiz.Correct[q - 1];
    right[q - 1] = correct >= 1 && correct <= kQuizOptions && Ticked(first + correct - 1);
    if (right[q - 1]) ++score;
    // An entry left at 0 means that no box was ticked, and Review then says that no answer was
    // given.
    for (int option = 1; option <= kQuizOptions; ++option) {
      if (Ticked(first + option - 1)) given[q - 1] = option;
    }
  }
  pc::con::TextAttr = 0x0C;
  for (int q = 1; q <= kQuizQuestions; ++q) {
    if (!right[q - 1]) Review(q, given[q - 1], Quiz.Correct[q - 1]);
  }
  ScoreBox(score);
}
