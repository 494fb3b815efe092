/*
 * Keeps a form in text video memory and gives the forms their keys, cell access and scrolling
 * view. ShowForm lays out the screen, FormCell then addresses its cells for reading and writing,
 * and FollowCursor moves the view by reprogramming the display's start address instead of copying
 * cells. FormTop is the shared view position, which ShowForm leaves alone, so callers set it
 * themselves. A cursor parked at column 80, row 200 means that no field has been given the cursor
 * yet.
 */
#include "program/services/text_display.h"
#include "program/forms/form_screen.h"

#include <cstring>

#include "program/display/display.h"
#include "program/forms/forms.h"
#include "pc/runtime/console.h"
#include "pc/core/ports.h"
#include "program/common/state.h"

int16_t FormTop = 0;

namespace {

constexpr int kParkColumn = 80, kParkRow = 200;
constexpr int kUpperLimit = 10, kLowerLimit = 16;
constexpr int kStepWaits = 128;
constexpr uint16_t kBandBytes = 480;

void WriteCrtc(uint8_t index, uint8_t value) {
  pc::Out8(CrtcPort, index);
  pc::Out8(uint16_t(CrtcPort + 1), value);
}

// 128 blanking intervals, then the start of one more, then the three registers.
void ScrollStep(int top, int scan) {
  WaitDisplays(kStepWaits + 1);
  uint16_t start = uint16_t(top * 80);
  WriteCrtc(0x0D, uint8_t(start & 0xFF));
  WriteCrtc(0x0C, uint8_t(start >> 8));
  WriteCrtc(0x08, uint8_t(scan));
}

}  // namespace

uint16_t FormKey() {
  uint8_t key = pc::con::ReadKey();
  if (key != 0) return key;
  // An extended key arrives as 0 and then its code: F8 gives 0 and 42h, returned as 142h.
  return uint16_t(0x100 | pc::con::ReadKey());
}

uint16_t UpperFormKey() {
  uint16_t key = FormKey();
  return key >= 'a' && key <= 'z' ? uint16_t(key - 32) : key;
}

void ShowForm(const uint8_t* screen, uint16_t rows) {
  // Longer screens would run into the scratch rows and past text video memory.
  if (rows > kMaxFormRows) rows = kMaxFormRows;
  pc::con::Window(1, 1, 80, pc::con::kMaxRows);
  WorkPalette.fill(0);
  SetPalette(WorkPalette);
  BuildTextPalette();
  uint8_t* video = pc::Ptr(pc::kTextVideoSeg, 0);
  std::memset(video, 0, 32000);
  std::memcpy(video, screen, size_t(rows) * 160);
  ParkCursor();
}

void ParkCursor() { pc::con::GotoXY(kParkColumn, kParkRow); }
bool CursorParked() { return pc::con::WhereX() == kParkColumn && pc::con::WhereY() == kParkRow; }

void FollowCursor() {
  int y = pc::con::WhereY();
  int16_t old;
  // Repeats steps of 3 rows until the cursor row fits: for y = 33, FormTop goes from 0 to 18. A
  // step in one direction never meets the other limit, so the view cannot swing back and forth.
  do {
    old = FormTop;
    if (y < FormTop + kUpperLimit && FormTop > 0) {
      for (int k = 0; k < 3; ++k) {
        --FormTop;
        for (int scan = 15; scan >= 0; --scan) ScrollStep(FormTop, scan);
      }
    }
    if (y > FormTop + kLowerLimit) {
      for (int k = 0; k < 3; ++k) {
        // Steps 1..15 shift by scan lines; step 16 gives the next row at scan 0, which FormTop
        // then takes over.
        for (int s = 1; s <= 16; ++s) ScrollStep(FormTop + s / 16, s % 16);
        ++FormTop;
      }
    }
  } while (FormTop != old);
}

uint8_t* FormCell(int column, int row) {
  return pc::Ptr(pc::kTextVideoSeg, uint16_t(((row - 1) * 80 + (column - 1)) * 2));
}

void FormText(int column, int row, std::string_view text, uint8_t attribute) {
  uint8_t* cell = FormCell(column, row);
  for (size_t i = 0; i < text.size(); ++i) {
    cell[2 * i] = uint8_t(text[i]);
    cell[2 * i + 1] = attribute;
  }
}

void FillFormRow(int row, uint8_t character, uint8_t attribute) {
  uint8_t* cell = FormCell(1, row);
  for (int i = 0; i < 80; ++i) {
    cell[2 * i] = character;
    cell[2 * i + 1] = attribute;
  }
}

// There is one set of scratch rows, so a second SaveBand replaces the band kept by the first.
void SaveBand(int first_row) {
  std::memmove(pc::Ptr(pc::kTextVideoSeg, kScratchRowsAt), FormCell(1, first_row), kBandBytes);
}

void RestoreBand(int first_row) {
  std::memmove(FormCell(1, first_row), pc::Ptr(pc::kTextVideoSeg, kScratchRowsAt), kBandBytes);
}
