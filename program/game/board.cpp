// The playing screen: backdrop, well, preview and counters, drawn from the rules' state. Only what
// changed since it was last drawn is drawn again.
#include <string>

#include "program/bank/bank.h"
#include "program/game/game.h"
#include "program/game/rules.h"
#include "program/pictures/pictures.h"
#include "program/services/fade.h"
#include "program/common/state.h"

uint16_t BackgroundPage = 0;
// Values no game reaches, so that each counter counts as changed until it has been drawn.
uint16_t ShownLevel = 255, ShownLines = 0xFFFF;
int32_t ShownScore = -1;
// Holds what was last drawn per cell, not per page. A well drawn on the work page must therefore
// be copied to the screen before RedrawWell is used on the screen itself.
std::array<uint8_t, 20 * 12> ShownCells{};
int16_t LastBrightness = -1;

namespace {

constexpr int kGamePictures = 10;
// Five digits of 8 pixels from kDigitsX (58) end at column 97, which is kScoreX2; a sixth would
// fall outside the strip that ShowCounter restores and copies.
constexpr int32_t kMaxShownScore = 99999;

int16_t CellX(int column) { return int16_t(kWellX + 8 * column); }
int16_t CellY(int row) { return int16_t(kWellY + 8 * row); }

// Builds the strip on the work page from backdrop, digits and label, then copies it, so the target
// page receives only the finished strip. DrawSegment is left on the work page.
void ShowCounter(uint16_t page, uint32_t value, int16_t y, int16_t x2, const uint8_t* label) {
  CopyBox(BackgroundPage, WorkPage(), kLabelX, y, x2, int16_t(y + 7));
  std::string digits = std::to_string(value);
  DrawSegment = WorkPage();
  for (size_t i = 0; i < digits.size(); ++i)
    PutImage(int16_t(kDigitsX + 8 * i), y, DigitImages[digits[i] - '0'].data(), ModeTransparent);
  PutImage(kLabelX, y, label, ModeTransparent);
  CopyBox(WorkPage(), page, kLabelX, y, x2, int16_t(y + 7));
}

}  // namespace

void ResetShown() {
  ShownLevel = 255;
  ShownLines = 0xFFFF;
  ShownScore = -1;
}

void ApplyBrightness() {
  if (FadeLevel == LastBrightness) return;
  SetBrightness(uint8_t(FadeLevel));
  LastBrightness = FadeLevel;
}

// With pictures switched off the game is still played, on a black backdrop: the picture colours stay
// black and only the game's own ramps are lit.
void LoadBackground(uint16_t page, uint16_t index) {
  bool shown = false;
  if (index >= 1 && index <= kGamePictures)
    shown = LoadPicture(IssueTable.GamePictureOffset[index - 1], IssueTable.GamePictureSize[index - 1]);
  if (!shown) {
    if (!SwitchNoGif) Fatal("File Read Error");
    DrawSegment = kScreenSegment;
    ClearPage();
    std::fill(WorkPalette.begin() + 384, WorkPalette.end(), uint8_t(0));
  }
  // 384 bytes are 128 colours of three bytes: the game's eight ramps of 16 take the lower half of
  // the palette, the picture the upper.
  std::copy(GamePalette.begin(), GamePalette.begin() + 384, WorkPalette.begin());
  // The palette has changed, so the next ApplyBrightness must act even if FadeLevel has not moved.
  LastBrightness = -1;
  CopyPage(kScreenSegment, page);
}

void DrawCell(uint16_t page, int row, int column, uint8_t value) {
  if (row < 0 || row >= kWellRows || column < 0 || column >= kWellColumns) return;
  int16_t x = CellX(column), y = CellY(row);
  if (value >= 1 && value <= 15) {
    DrawSegment = page;
    PutImage(x, y, BlockTile(value), ModeCopy);
    DrawSegment = kScreenSegment;
  } else {
    CopyBox(BackgroundPage, page, x, y, int16_t(x + 7), int16_t(y + 7));
  }
}

void RedrawWell(uint16_t page) {
  for (int r = 0; r < kWellRows; ++r)
    for (int c = 0; c < kWellColumns; ++c) {
      int i = r * kWellColumns + c;
      uint8_t value = PieceLayer[i] != 0 ? PieceLayer[i] : Well[i];
      if (value == ShownCells[i]) continue;
      ShownCells[i] = value;
      DrawCell(page, r, c, value);
    }
}

void ShowScore(uint16_t page) {
  // Caps the rules' own Score, not just the drawn number: 100050 becomes 99999 and counting goes
  // on from there.
  if (Score > kMaxShownScore) Score = kMaxShownScore;
  ShowCounter(page, uint32_t(Score < 0 ? 0 : Score), kScoreY, kScoreX2, LabelImages[0].data());
  ShownScore = Score;
}

void ShowLevel(uint16_t page) {
  ShowCounter(page, Level, kLevelY, kCounterX2, LabelImages[1].data());
  ShownLevel = Level;
}

void ShowLines(uint16_t page) {
  ShowCounter(page, Lines, kLinesY, kCounterX2, LabelImages[2].data());
  ShownLines = Lines;
}

void DrawPreview(uint16_t page, uint16_t code) {
  if (code == 0) {
    CopyBox(BackgroundPage, page, kPreviewX1, kPreviewY1, kPreviewX2, kPreviewY2);
    PreviewChanged = false;
    return;
  }
  uint8_t type = PieceTypeOfCode(code);
  if (type > 7) type = 7;
  const PieceMatrix& shape = PieceShapes[type - 1];
  int r0 = 5, r1 = -1, c0 = 5, c1 = -1;
  for (int r = 0; r < kMatrixSide; ++r)
    for (int c = 0; c < kMatrixSide; ++c)
      if (shape[r * kMatrixSide + c] != 0) {
        r0 = std::min(r0, r), r1 = std::max(r1, r);
        c0 = std::min(c0, c), c1 = std::max(c1, c);
      }
  CopyBox(BackgroundPage, WorkPage(), kPreviewX1, kPreviewY1, kPreviewX2, kPreviewY2);
  // Centres the shape in the 40 by 40 box: half the box less half the shape. A bar four wide and
  // one high starts 20 - 16 = 4 pixels in and 20 - 4 = 16 down.
  int width = c1 - c0 + 1, height = r1 - r0 + 1;
  DrawSegment = WorkPage();
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      uint8_t v = shape[r * kMatrixSide + c];
      if (v == 0) continue;
      PutImage(int16_t(kPreviewX1 + (20 - 4 * width) + 8 * (c - c0)),
               int16_t(kPreviewY1 + (20 - 4 * height) + 8 * (r - r0)), BlockTile(v), ModeCopy);
    }
  DrawSegment = kScreenSegment;
  if (page != WorkPage()) CopyBox(WorkPage(), page, kPreviewX1, kPreviewY1, kPreviewX2, kPreviewY2);
  PreviewChanged = false;
}

// Composes on the work page only; the caller copies it to the screen. The preview box is left
// empty, and with full false PreviewChanged is set to ask for its drawing.
void DrawFrame(bool full) {
  CopyPage(BackgroundPage, WorkPage());
  ShowScore(WorkPage());
  ShowLevel(WorkPage());
  ShowLines(WorkPage());
  DrawSegment = WorkPage();
  Rectangle(111, 19, 208, 180, kFrameColour);
  Rectangle(242, 38, 283, 79, kFrameColour);
  CopyBox(BackgroundPage, WorkPage(), kPreviewX1, kPreviewY1, kPreviewX2, kPreviewY2);
  // 255 is not a cell value, so the RedrawWell that follows draws every cell.
  ShownCells.fill(255);
  RedrawWell(WorkPage());
  if (!full) PreviewChanged = true;
}

void RedrawAll() {
  DrawFrame(false);
  RedrawWell(WorkPage());
  DrawPreview(WorkPage(), NextPieceCode);
  CopyPage(WorkPage(), kScreenSegment);
}

void UpdateScreen() {
  if (Level != ShownLevel) ShowLevel(kScreenSegment);
  if (Lines != ShownLines) ShowLines(kScreenSegment);
  if (Score != ShownScore) ShowScore(kScreenSegment);
  RedrawWell(kScreenSegment);
  if (PreviewChanged) DrawPreview(kScreenSegment, NextPieceCode);
}

void LevelUp() {
  // This tick takes out any full rows still marked by CheckLines, so the redrawn well no longer
  // has them. It comes before BackgroundIndex is read, so a level reached in this very tick is
  // covered too.
  GameTick();
  FadeAndWait(-4);
  // LoadBackground works through the visible page, so the screen is blacked out before it runs.
  BlackOut();
  LoadBackground(BackgroundPage, BackgroundIndex);
  RedrawAll();
  FadeAndWait(4);
  SetPalette(WorkPalette);
  LevelUpPending = false;
}
