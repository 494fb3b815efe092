/*
 * Scrolls the quiz page smoothly through the CRT controller and writes characters straight into
 * text video memory. The console cursor's row drives the scrolling: it is compared with ViewTop,
 * and the view moves by whole rows of sixteen scan-line steps until the cursor stands where it is
 * wanted. ViewTop is also added to the screen row in QuizText, so text meant for the visible page
 * has to be drawn after the scrolling is done.
 */
#include "program/quiz/quiz_view.h"

#include "program/display/display.h"
#include "pc/runtime/console.h"
#include "pc/core/ports.h"

QuizHeader Quiz;
int16_t ViewTop = 0;

namespace {

constexpr int kUpperLimit = 10, kLowerLimit = 16, kCentre = 13;
constexpr int kFollowWaits = 128, kCentreWaits = 64;

void WriteCrtc(uint8_t index, uint8_t value) {
  pc::Out8(CrtcPort, index);
  pc::Out8(uint16_t(CrtcPort + 1), value);
}

void Pause(int blanking_intervals) { WaitDisplays(blanking_intervals); }

void RowUp(int waits) {
  --ViewTop;
  for (int scan = 15; scan >= 0; --scan) {
    Pause(waits);
    QuizScroll(uint16_t(ViewTop * 80), uint16_t(scan));
  }
}

void RowDown(int waits) {
  // Steps 1 to 15 keep the old start row; at j = 16 the start moves on a row and the scan returns
  // to 0.
  for (int j = 1; j <= 16; ++j) {
    Pause(waits);
    QuizScroll(uint16_t((ViewTop + j / 16) * 80), uint16_t(j % 16));
  }
  ++ViewTop;
}

}  // namespace

void QuizScroll(uint16_t start, uint16_t scan) {
  WaitDisplay();
  WriteCrtc(0x0D, uint8_t(start & 0xFF));
  WriteCrtc(0x0C, uint8_t(start >> 8));
  WriteCrtc(0x08, uint8_t(scan));
}

// With ViewTop 0 and the cursor on row 17, one pass scrolls to ViewTop 3, the cursor then stands
// on screen row 14, and the next pass changes nothing.
void QuizFollowCursor() {
  int y = pc::con::WhereY();
  int16_t old;
  do {
    old = ViewTop;
    if (y < ViewTop + kUpperLimit && ViewTop > 0) {
      for (int k = 0; k < 3; ++k) RowUp(kFollowWaits);
    }
    if (y > ViewTop + kLowerLimit) {
      for (int k = 0; k < 3; ++k) RowDown(kFollowWaits);
    }
  } while (ViewTop != old);
}

void CentreCursor() {
  int y = pc::con::WhereY();
  while (y < ViewTop + kCentre && ViewTop > 0) RowUp(kCentreWaits);
  while (y > ViewTop + kCentre) RowDown(kCentreWaits);
}

void HideQuizCursor() { pc::con::GotoXY(80, 200); }

// Two bytes a cell: column 1 of video row 26 is offset 4000. The range is not checked here, so
// callers keep to the page.
uint8_t* QuizCell(int column, int video_row) {
  return pc::Ptr(pc::kTextVideoSeg, uint16_t(((video_row - 1) * 80 + (column - 1)) * 2));
}

void QuizText(int column, int screen_row, std::string_view text, uint8_t attribute) {
  if (screen_row < 1 || screen_row > 25) return;
  uint8_t* cell = QuizCell(column, ViewTop + screen_row);
  for (size_t i = 0; i < text.size(); ++i) {
    cell[2 * i] = uint8_t(text[i]);
    cell[2 * i + 1] = attribute;
  }
}

uint16_t QuizKey() {
  uint8_t key = pc::con::ReadKey();
  if (key != 0) return key;
  return uint16_t(0x100 | pc::con::ReadKey());
}
