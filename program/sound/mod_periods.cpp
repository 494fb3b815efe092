// The period table. Row 0 is the tracker's own tuning; the finetune rows move each of its periods by
// eighths of a semitone, and every row's fourth octave is its third halved.
#include <cmath>

#include "program/sound/mod_loader.h"

namespace {

constexpr PeriodRow kRow0 = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  //
                             428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  //
                             214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  //
                             107, 101, 95,  90,  85,  80,  75,  71,  67,  63,  60,  56};

int FinetuneOfRow(int row) { return row < 8 ? row : row - 16; }

std::array<PeriodRow, 16> BuildPeriodTable() {
  std::array<PeriodRow, 16> table{};
  table[0] = kRow0;
  for (int row = 1; row < 16; ++row) {
    int finetune = FinetuneOfRow(row);
    for (int n = 0; n < 36; ++n) {
      if (finetune == -8) {
        // A whole semitone down is the next lower note of row 0.
        table[size_t(row)][size_t(n)] =
            n > 0 ? kRow0[size_t(n - 1)] : uint16_t(std::lround(kRow0[0] * std::pow(2.0, 1.0 / 12)));
      } else {
        table[size_t(row)][size_t(n)] = uint16_t(std::lround(kRow0[size_t(n)] * std::pow(2.0, -finetune / 96.0)));
      }
    }
    for (int n = 36; n < 48; ++n) table[size_t(row)][size_t(n)] = uint16_t(table[size_t(row)][size_t(n - 12)] / 2);
  }
  return table;
}

}  // namespace

const std::array<PeriodRow, 16> PeriodTable = BuildPeriodTable();

uint8_t NoteIndexOf(uint16_t period) {
  for (size_t n = 0; n < kRow0.size(); ++n)
    if (kRow0[n] == period) return uint8_t(n + 1);
  return 0;
}
