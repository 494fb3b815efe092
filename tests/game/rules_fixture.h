// The block game's rules without a screen: pieces placed by hand in a well drawn as text, the sound
// effects collected, and a simple automatic player.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/game/rules.h"
#include "pc/runtime/runtime.h"
#include "program/shell/shell.h"

namespace gametest {

inline std::vector<uint8_t> Effects;
inline void RecordEffect(uint8_t effect) { Effects.push_back(effect); }

class Rules : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::rt::RandSeed(1234);
    ResetRules();
    FullRows.fill(0);
    Effects.clear();
    GameSoundEffect = RecordEffect;
  }
  void TearDown() override {
    GameSoundEffect = [](uint8_t) {};
  }

  // Rows of the well from the bottom up, '#' a block of colour 7, '.' empty.
  static void FillFromBottom(const std::vector<std::string>& rows) {
    for (size_t i = 0; i < rows.size(); ++i)
      for (int c = 0; c < kWellColumns; ++c) WellAt(int(kWellRows - 1 - i), c) = rows[i][c] == '#' ? 7 : 0;
  }
  static void Place(uint8_t type, int16_t row, int16_t column) {
    PieceType = type;
    PieceCells = PieceShapes[type - 1];
    PieceRow = row;
    PieceColumn = column;
    PieceRotation = 0;
    FallCounter = 0;
    DropCount = 0;
    PieceActive = true;
  }
  // The top-left 4x4 of the falling piece, a string per row.
  static std::vector<std::string> Cells() {
    std::vector<std::string> rows;
    for (int r = 0; r < 4; ++r) {
      std::string row;
      for (int c = 0; c < 4; ++c) row += PieceCells[r * kMatrixSide + c] ? 'X' : '.';
      rows.push_back(row);
    }
    return rows;
  }
  static std::string Row(int row) {
    std::string s;
    for (int c = 0; c < kWellColumns; ++c) s += WellAt(row, c) ? '#' : '.';
    return s;
  }
};

// Picks, for each new piece, the rotation and column that leave the lowest, least holey stack, and
// steers there through KeyHeld one key a tick, then drops.
struct AutoPlayer {
  int target_rotation = 0, target_column = 4;
  bool planned = false;
  int steps = 0;

  static double Judge() {
    int heights[kWellColumns] = {};
    int holes = 0, full = 0;
    for (int c = 0; c < kWellColumns; ++c) {
      bool seen = false;
      for (int r = 0; r < kWellRows; ++r) {
        if (WellAt(r, c)) {
          if (!seen) heights[c] = kWellRows - r;
          seen = true;
        } else if (seen) {
          ++holes;
        }
      }
    }
    for (int r = 0; r < kWellRows; ++r) {
      int n = 0;
      for (int c = 0; c < kWellColumns; ++c) n += WellAt(r, c) != 0;
      full += n == kWellColumns;
    }
    int total = 0, bumps = 0;
    for (int c = 0; c < kWellColumns; ++c) {
      total += heights[c];
      if (c > 0) bumps += std::abs(heights[c] - heights[c - 1]);
    }
    return -0.51 * total + 0.76 * full - 0.36 * holes - 0.18 * bumps;
  }

  void Plan() {
    const WellBytes well = Well;
    const PieceMatrix cells = PieceCells;
    const int16_t row = PieceRow, column = PieceColumn;
    const uint16_t rotation = PieceRotation;
    double best = -1e9;
    for (int turns = 0; turns < 4; ++turns) {
      for (int16_t col = -3; col < kWellColumns; ++col) {
        PieceCells = cells, PieceRow = row, PieceColumn = column, PieceRotation = rotation;
        for (int t = 0; t < turns; ++t) RotatePiece(1);
        if (PieceRotation != (rotation + turns) % 4) continue;
        bool reached = true;
        while (PieceColumn != col && reached) {
          int16_t next = int16_t(PieceColumn + (col > PieceColumn ? 1 : -1));
          if (Collides(PieceRow, next)) reached = false;
          else PieceColumn = next;
        }
        if (!reached) continue;
        while (!Collides(int16_t(PieceRow + 1), PieceColumn)) ++PieceRow;
        LockPiece();
        double score = Judge();
        Well = well;
        if (score > best) best = score, target_rotation = turns, target_column = col;
      }
    }
    PieceCells = cells, PieceRow = row, PieceColumn = column, PieceRotation = rotation;
    planned = true;
    steps = 0;
  }

  // Called before each tick: one key at a time, so each flag is one make code.
  void Steer() {
    if (!PieceActive) {
      planned = false;
      return;
    }
    if (!planned) Plan();
    ++steps;
    if (PieceRotation != target_rotation && steps < 20) KeyHeld[HeldUp] = true;
    else if (PieceColumn < target_column && steps < 40) KeyHeld[HeldRight] = true;
    else if (PieceColumn > target_column && steps < 40) KeyHeld[HeldLeft] = true;
    else KeyHeld[HeldIns] = true;
  }
};

}  // namespace gametest
