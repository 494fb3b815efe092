/*
 * Runs a multiple-choice quiz on a text page in video memory and converts the quiz header between
 * bytes and QuizHeader. RunQuiz decodes the header, draws the page while the palette is black,
 * fades in, then loops: cursor to the current box, one input, Box moved by Step. The input
 * functions answer through Step and Finishing, and a Step of 0 leads to a Y/N question that ends
 * the quiz or resumes it at the same box. Ticks are kept here only as characters in the page's
 * cells, so whatever covers the page must be put back.
 */
#include "program/services/text_display.h"
#include "program/quiz/quiz.h"

#include <cstring>
#include <string>

#include "program/display/display.h"
#include "pc/runtime/console.h"
#include "program/quiz/quiz_view.h"
#include "program/common/state.h"

namespace {

constexpr uint8_t kEmptyBox = 0x00, kTickedBox = 0xFB, kBoxAttribute = 0x0F;
constexpr uint16_t kKeyEnter = 13, kKeyEsc = 27, kKeySpace = 32;
// 0x100 plus the key's scan code, which keeps these apart from every character code.
constexpr uint16_t kKeyUp = 0x148, kKeyDown = 0x150, kKeyF10 = 0x144;
constexpr uint16_t kAskSaveAt = 31520;  // video rows 197..199
constexpr uint16_t kPageBytes = 32000;

int Box = 0;  // 0: the top of the page; 1..40 a box
// Added to Box after each input; 0 means stay and ask a question.
int Step = 0;
// Chooses Ask's question: done when true, abort when false. Ask always leaves it false.
bool Finishing = false;

// Low byte first: 0x2C, 0x01 gives 300.
uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void PutWord(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v & 0xFF);
  p[1] = uint8_t(v >> 8);
}

void CursorToBox(int box) {
  if (box == 0) pc::con::GotoXY(1, 1);
  else pc::con::GotoXY(Quiz.BoxColumn, Quiz.BoxRow[box - 1]);
}

// A header the builder did not check may name places off the page; those boxes are left alone.
uint8_t* BoxCell(int box) {
  int column = Quiz.BoxColumn, row = Quiz.BoxRow[box - 1];
  if (column < 1 || column > 80 || row < 1 || row > 200) return nullptr;
  return QuizCell(column, row);
}

// Works on the cell under the cursor, so CursorToBox must run first. Returns true only for a tick;
// ticking again does not clear the box, only another choice in the same question does.
bool BoxInput() {
  pc::con::TextAttr = kBoxAttribute;
  for (;;) {
    uint8_t* cell = QuizCell(pc::con::WhereX(), pc::con::WhereY());
    cell[1] = kBoxAttribute;
    switch (QuizKey()) {
      case kKeyEnter:
      case kKeySpace:
        cell[0] = kTickedBox;
        Step = 1;
        return true;
      case kKeyEsc: Step = 0; return false;
      case kKeyUp: Step = -1; return false;
      case kKeyDown: Step = 1; return false;
      case kKeyF10:
        Step = 0;
        Finishing = true;
        return false;
      default: break;
    }
  }
}

void TopInput() {
  for (;;) {
    switch (QuizKey()) {
      case kKeyUp: Step = -1; return;
      case kKeyDown:
      case kKeyEnter:
      case kKeySpace: Step = 1; return;
      case kKeyEsc: Step = 0; return;
      case kKeyF10:
        Step = 0;
        Finishing = true;
        return;
      default: break;
    }
  }
}

// The frame is four columns wider than the message: 21 characters at column 28 fill columns 28 to
// 52, the middle of an 80-column row.
void Frame(int column, int row, const std::string& message) {
  const std::string line(message.size() + 2, '\xC4');
  QuizText(column, row, "\xDA" + line + "\xBF", 0x07);
  QuizText(column, row + 1, "\xB3 ", 0x07);
  QuizText(column + 2, row + 1, message, 0x0C);
  QuizText(column + 2 + int(message.size()), row + 1, " \xB3", 0x07);
  QuizText(column, row + 2, "\xC0" + line + "\xD9", 0x07);
}

uint8_t AskYesNo() {
  for (;;) {
    uint16_t key = QuizKey();
    // Folds lower case to upper; the special keys lie above 'z' and pass unchanged.
    if (key >= 'a' && key <= 'z') key = uint16_t(key - 32);
    if (key == 'Y' || key == 'N' || key == kKeyEsc) return uint8_t(key);
  }
}

// The finishing or the abort question over screen rows 12..14; true when the quiz ends.
bool Ask() {
  int x = pc::con::WhereX(), y = pc::con::WhereY();
  uint8_t* band = QuizCell(1, ViewTop + 12);
  uint8_t* save = pc::Ptr(pc::kTextVideoSeg, kAskSaveAt);
  // 480 bytes are three rows of 160, exactly the height of the frame.
  std::memmove(save, band, 480);
  pc::con::TextAttr = 0x07;
  if (Finishing) Frame(28, 12, " Are you done? (Y/N) ");
  else Frame(24, 12, " Do you want to abort? (Y/N) ");
  HideQuizCursor();
  uint8_t key = AskYesNo();
  if (!Finishing && key == 'Y') return true;
  // The page and cursor are restored before ScoreQuiz runs, so the question no longer covers any
  // boxes.
  std::memmove(band, save, 480);
  pc::con::GotoXY(x, y);
  bool finish = Finishing && key == 'Y';
  Finishing = false;
  if (finish) ScoreQuiz();
  return finish;
}

void ShowPage(const uint8_t* page) {
  WorkPalette.fill(0);
  SetPalette(WorkPalette);
  BuildTextPalette();
  uint8_t* video = pc::Ptr(pc::kTextVideoSeg, 0);
  // Clears all 200 rows, so nothing old remains below a short page.
  std::memset(video, 0, kPageBytes);
  std::memcpy(video, page, size_t(Quiz.Rows) * 160);
  for (int row = 0; row < Quiz.Rows; ++row) video[row * 160] = video[row * 160 + 1] = 0;
  for (int box = 1; box <= kQuizBoxes; ++box) {
    if (uint8_t* cell = BoxCell(box)) {
      cell[0] = kEmptyBox;
      cell[1] = kBoxAttribute;
    }
  }
}

}  // namespace

QuizHeader DecodeQuizHeader(const uint8_t* bytes) {
  QuizHeader h;
  h.Rows = Word(bytes + kQuizRowsAt);
  h.BoxColumn = Word(bytes + kQuizBoxColumnAt);
  for (int i = 0; i < kQuizBoxes; ++i) h.BoxRow[i] = Word(bytes + kQuizBoxRowAt + 2 * i);
  for (int q = 0; q < kQuizQuestions; ++q) {
    h.Height[q] = Word(bytes + kQuizHeightAt + 2 * q);
    h.Correct[q] = Word(bytes + kQuizCorrectAt + 2 * q);
  }
  return h;
}

// Mirror of DecodeQuizHeader; both must use the same offsets.
void EncodeQuizHeader(const QuizHeader& h, uint8_t* bytes) {
  PutWord(bytes + kQuizRowsAt, h.Rows);
  PutWord(bytes + kQuizBoxColumnAt, h.BoxColumn);
  for (int i = 0; i < kQuizBoxes; ++i) PutWord(bytes + kQuizBoxRowAt + 2 * i, h.BoxRow[i]);
  for (int q = 0; q < kQuizQuestions; ++q) {
    PutWord(bytes + kQuizHeightAt + 2 * q, h.Height[q]);
    PutWord(bytes + kQuizCorrectAt + 2 * q, h.Correct[q]);
  }
}

void RunQuiz(pc::FarPtr data) {
  const uint8_t* item = pc::Ptr(data);
  Quiz = DecodeQuizHeader(item);
  // A longer page would run into the rows the quiz saves screens in.
  if (Quiz.Rows > kQuizMaxRows) Quiz.Rows = kQuizMaxRows;
  // A window starting at 1,1 makes cursor positions equal page positions, as BoxInput needs when
  // it turns them into a cell.
  pc::con::Window(1, 1, 80, pc::con::kMaxRows);
  ShowPage(item + kQuizHeaderBytes);
  HideQuizCursor();
  FadeIn();
  Box = 0;
  ViewTop = 0;
  Finishing = false;

  for (;;) {
    CursorToBox(Box);
    QuizFollowCursor();
    if (Box >= 1 && Box <= kQuizBoxes) {
      if (BoxInput()) {
        // If a question had four options, box 6 would give place 2 and first 5: boxes 5, 7 and 8
        // are emptied, Box becomes 8, and the Step of 1 leads on to box 9, the next question.
        int place = (Box - 1) % kQuizOptions + 1;
        int first = Box - place + 1;
        for (int other = first; other < first + kQuizOptions; ++other) {
          if (other == Box) continue;
          if (uint8_t* cell = BoxCell(other)) cell[0] = kEmptyBox;
        }
        Box = Box - place + kQuizOptions;
      }
    }
    if (Box == 0) TopInput();
    Box += Step;
    if (Box < 0) Box = 0;
    // Going past the last box counts as finishing. Box is pulled back and Step zeroed so that
    // control reaches Ask, and a refusal resumes at the last box.
    if (Box > kQuizBoxes) {
      Box = kQuizBoxes;
      CursorToBox(Box);
      Step = 0;
      QuizFollowCursor();
      Finishing = true;
    }
    if (Step != 0) {
      HideQuizCursor();
      continue;
    }
    if (Ask()) return;
  }
}
