// The level meters of the options screen: one bar of 16 cells per music channel in each side panel.
#include "program/display/display.h"
#include "program/sound/adlib.h"
#include "program/options/options.h"
#include "program/bank/settings.h"

namespace {

constexpr uint8_t kHalfBlock = 0xDC, kFullBlock = 0xDB;
constexpr uint8_t kBandAttribute[5] = {0x08, 0x02, 0x0A, 0x0C, 0x0F};  // foot to top: grey, green, red, white
constexpr int kTopRow = 6, kBarCells = 16;

bool Phase = false;

uint8_t* Cell(int column, int row) { return TextCellAt(column + 1, row + 1); }

void PutCell(int column, int row, uint8_t ch, uint8_t attr) {
  uint8_t* c = Cell(column, row);
  c[0] = ch;
  c[1] = attr;
}

}  // namespace

// All 16 rows of a bar are written each time, so a shorter bar needs no clearing. Phase alternates
// between calls and shifts the colour bands by two cells, which makes their edges flicker.
void DrawLevelMeters(const std::array<uint8_t, 9>& levels) {
  Phase = !Phase;
  int p = Phase ? 2 : 0;
  int master = MasterVolume;
  for (int c = 0; c < 9; ++c) {
    int left = 2 + 2 * c, right = 77 - 2 * c;
    int row = kTopRow;
    auto put = [&](uint8_t ch, uint8_t attr) {
      PutCell(left, row, ch, attr);
      PutCell(right, row, ch, attr);
      ++row;
    };
    if (master <= 32 || levels[size_t(c)] == 0) {
      for (int i = 0; i < kBarCells; ++i) put(0, 0);
      continue;
    }
    // The height in half cells. With master and level both 64 it is 64 * 16 / 128 = 8: 11 blank
    // rows, a half block and 4 full ones make 16. A height of 0 still shows the half block.
    int h = uint16_t(levels[size_t(c)] * ((master - 32) / 2)) / 128;
    for (int i = 0; i < 15 - h / 2; ++i) put(0, 0);
    if (h % 2 == 0) put(kHalfBlock, kBandAttribute[(h / 2 + p) / 4]);
    int full = (h + 1) / 2;
    for (int j = 1; j <= full; ++j) put(kFullBlock, kBandAttribute[(full - j + p) / 4]);
  }
}

void ClearLevelMeters() { DrawLevelMeters({}); }
