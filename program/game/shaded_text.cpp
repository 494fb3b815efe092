// Text in the game is drawn by the BIOS with its 8x8 font in colour 31 and then shaded into one of the
// palette's ramps, which gives the letters a soft edge.
#include <algorithm>
#include <string>

#include "program/game/game.h"
#include "pc/runtime/console.h"
#include "program/common/state.h"

namespace {

constexpr int kGridColumns = 40;
constexpr uint8_t kBiosTextColour = 31;

uint8_t ScreenAt(int x, int y) {
  if (x < 0 || y < 0 || x >= kPageWidth || y >= kPageHeight) return 0;
  return pc::Ptr(kScreenSegment, 0)[y * kPageWidth + x];
}

}  // namespace

uint16_t WorkPage() { return WorkBuffer.seg; }

std::array<uint8_t, 4 + 40 * 8> LabelImages[3];
std::array<uint8_t, kTileBytes> DigitImages[10];

void ShadeText(int16_t column, int16_t row, int16_t length, uint8_t base, uint8_t divisor) {
  if (length <= 0) return;
  if (divisor == 0) divisor = 1;
  int x1 = 8 * (column - 1), y1 = 8 * (row - 1);
  int x2 = 8 * (column - 1 + length) - 1, y2 = 8 * row - 1;
  int16_t cx1 = int16_t(x1), cy1 = int16_t(y1), cx2 = int16_t(x2), cy2 = int16_t(y2);
  if (!ClipBox(cx1, cy1, cx2, cy2)) return;
  uint8_t* work = pc::Ptr(WorkPage(), 0);
  for (int y = cy1; y <= cy2; ++y)
    for (int x = cx1; x <= cx2; ++x) {
      int s = ScreenAt(x - 1, y) + ScreenAt(x, y - 1) + ScreenAt(x, y);
      int t = s / divisor;
      work[y * kPageWidth + x] = t == 0 ? 0 : uint8_t(base + t);
    }
  CopyBoxMasked(WorkPage(), kScreenSegment, cx1, cy1, cx2, cy2);
}

// A text that would run past the grid's right edge is cut there: the BIOS would carry it on to the next
// row, outside the cells that are shaded.
void WriteShaded(int16_t column, int16_t row, std::string_view text, uint8_t base, uint8_t divisor) {
  if (text.empty() || column < 1 || column > kGridColumns || row < 1 || row > 25) return;
  text = text.substr(0, std::min<size_t>(text.size(), size_t(kGridColumns - column + 1)));
  pc::con::TextAttr = kBiosTextColour;
  pc::con::GotoXY(column, row);
  pc::con::Write(text);
  ShadeText(column, row, int16_t(text.size()), base, divisor);
}

void WriteCentered(int16_t row, std::string_view text, uint8_t base, uint8_t divisor) {
  int column = 21 - (int(text.size()) + 1) / 2;
  WriteShaded(int16_t(std::max(column, 1)), row, text, base, divisor);
}

void MakeLabels() {
  WriteShaded(2, 2, "Score", 112, 7);
  WriteShaded(8, 2, "Level", 112, 7);
  WriteShaded(14, 2, "Lines", 112, 7);
  WriteShaded(20, 2, "0 1 2 3 4 5 6 7 8 9", 112, 7);
  DrawSegment = kScreenSegment;
  GetImage(8, 8, 47, 15, LabelImages[0].data());
  GetImage(56, 8, 95, 15, LabelImages[1].data());
  GetImage(104, 8, 143, 15, LabelImages[2].data());
  for (int d = 0; d < 10; ++d) GetImage(int16_t(152 + 16 * d), 8, int16_t(159 + 16 * d), 15, DigitImages[d].data());
}
