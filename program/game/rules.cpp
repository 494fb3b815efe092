/*
 * Steps a falling-block game on a well of 20 rows by 12 columns, one GameTick at a time. Settled
 * blocks live in one grid; the falling piece is a small matrix with a position, copied into a
 * separate layer for drawing at the end of a tick. Gravity and keys may push the piece one row
 * into an obstacle, and the landing step then takes it back and locks it into the grid. Full rows
 * are marked and counted in one tick and removed at the start of the next. ResetRules must run
 * before each game.
 */
#include "program/game/rules.h"

#include "pc/runtime/runtime.h"
#include "program/common/state.h"

WellBytes Well{};
WellBytes PieceLayer{};
std::array<uint8_t, kWellRows> FullRows{};

PieceMatrix PieceCells{};
int16_t PieceRow = 0, PieceColumn = 0;
uint8_t PieceType = 1;
uint16_t PieceRotation = 0, FallCounter = 0, DropCount = 0;
bool PieceActive = false;

std::array<uint16_t, kQueueLength> PieceQueue{};
uint16_t QueueIndex = 0, QueueCount = 0;
uint16_t NextPieceCode = 0;
bool PreviewChanged = false;

uint16_t Lines = 0, Level = 1;
int32_t Score = 0;
uint16_t LinesAtCheck = 0;
uint16_t BackgroundIndex = 1, BackgroundLevel = 1;
bool LevelUpPending = false;
bool GameOver = false;

namespace {

// Rows 1 and 2 of each shape, columns 0..3; the rest of the 5x5 matrix is empty.
struct ShapeRows {
  // The value a block gets in the well, not the piece type: type 1 has colour 5. The type is the
  // position in the table below, and RotatePiece depends on that order.
  uint8_t colour;
  const char* row1;
  const char* row2;
};
// clang-format off
constexpr ShapeRows kShapeRows[7] = {
    {5, ".XXX", "..X."}, {1, "XXXX", "...."}, {4, ".XX.", ".XX."}, {3, ".XXX", ".X.."},
    {7, ".XXX", "...X"}, {6, ".XX.", "..XX"}, {2, "..XX", ".XX."},
};
// clang-format on

constexpr std::array<PieceMatrix, 7> MakeShapes() {
  std::array<PieceMatrix, 7> shapes{};
  for (int t = 0; t < 7; ++t)
    for (int c = 0; c < 4; ++c) {
      if (kShapeRows[t].row1[c] == 'X') shapes[t][1 * kMatrixSide + c] = kShapeRows[t].colour;
      if (kShapeRows[t].row2[c] == 'X') shapes[t][2 * kMatrixSide + c] = kShapeRows[t].colour;
    }
  return shapes;
}

uint8_t& Cell(PieceMatrix& m, int r, int c) { return m[r * kMatrixSide + c]; }

bool RowHasCell(int r) {
  for (int c = 0; c < kPieceSize; ++c)
    if (Cell(PieceCells, r, c) != 0) return true;
  return false;
}

bool IsBlock(uint8_t v) { return v >= 1 && v <= 15; }

void TakeNextCode(uint16_t& code) {
  // Keeps one code beyond the one taken, since the preview reads PieceQueue[QueueIndex]. The first
  // call draws two codes, takes index 0 and leaves index 1 to show.
  while (QueueIndex + 1 >= QueueCount) {
    uint8_t type = uint8_t(pc::rt::Random(7) + 1);
    PieceQueue[QueueCount++] = PieceCodeOfType(type);
  }
  code = PieceQueue[QueueIndex++];
  // Index 1199 is the last slot. Shifting the codes down by one moves it back to 1198 and leaves
  // room for the next draw, however long the game lasts.
  if (QueueIndex + 1 >= kQueueLength) {
    for (int i = 0; i + 1 < kQueueLength; ++i) PieceQueue[i] = PieceQueue[i + 1];
    --QueueCount;
    if (QueueIndex != 0) --QueueIndex;
  }
}

}  // namespace

const std::array<PieceMatrix, 7> PieceShapes = MakeShapes();

uint8_t& WellAt(int row, int column) { return Well[row * kWellColumns + column]; }

void ResetRules() {
  Score = 0;
  Lines = 0;
  GameOver = false;
  BackgroundIndex = 1;
  BackgroundLevel = 1;
  LevelUpPending = false;
  Level = 1;
  LinesAtCheck = 0;
  PieceActive = false;
  KeyHeld.fill(false);
  QueueIndex = 0;
  QueueCount = 0;
  NextPieceCode = 0;
  Well.fill(0);
  PieceLayer.fill(0);
}

bool Collides(int16_t row, int16_t column) {
  for (int r = 0; r < kPieceSize; ++r)
    for (int c = 0; c < kPieceSize; ++c) {
      if (Cell(PieceCells, r, c) == 0) continue;
      // Rows above the well are open, so a piece can start partly outside it; the side walls and
      // the floor count as obstacles.
      int wr = row + r, wc = column + c;
      if (wr >= kWellRows || wc < 0 || wc >= kWellColumns) return true;
      if (wr >= 0 && WellAt(wr, wc) != 0) return true;
    }
  return false;
}

void SpawnPiece() {
  if (PieceActive || GameOver) return;
  PieceActive = true;
  FallCounter = 0;
  DropCount = 0;
  PieceRow = 0;
  PieceRotation = 0;

  uint16_t code = 0;
  TakeNextCode(code);
  PieceType = PieceTypeOfCode(code);
  if (PieceType > 7) PieceType = 7;
  PieceCells = PieceShapes[PieceType - 1];

  while (-PieceRow < kMatrixSide && !RowHasCell(-PieceRow)) --PieceRow;
  // Each shape has an empty first row, so the loop above has put the matrix at row -1 and the
  // first blocks appear in row 0.
  PieceColumn = 4;
  PreviewChanged = true;
  NextPieceCode = PieceQueue[QueueIndex];

  if (Collides(PieceRow, PieceColumn)) {
    while (Collides(PieceRow, PieceColumn)) --PieceRow;
    EndGame();
    GameSoundEffect(kEffectBlocked);
  }
}

void RotatePiece(uint8_t direction) {
  const PieceMatrix old = PieceCells;
  // Types 6 and 7 switch between two positions. One turn uses the 3x3 block and the next the whole
  // 4x4, so two turns the same way give back the same cells instead of shifting the piece.
  // PieceRotation counts turns in either direction, and its parity tells which position is on.
  bool toggling = PieceType == 6 || PieceType == 7;
  bool whole = PieceType == 2 || PieceType == 3 || (toggling && PieceRotation % 2 == direction);
  if (whole) {
    for (int r = 0; r < kPieceSize; ++r)
      for (int c = 0; c < kPieceSize; ++c)
        Cell(PieceCells, r, c) = direction ? old[(3 - c) * kMatrixSide + r] : old[c * kMatrixSide + (3 - r)];
  } else {
    // The 3x3 block of rows 0..2 and columns 1..3.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x)
        Cell(PieceCells, y, x + 1) =
            direction ? old[(2 - x) * kMatrixSide + (y + 1)] : old[x * kMatrixSide + (2 - y) + 1];
  }
  // A turn that does not fit is undone, and the count stays as it was so that its parity still
  // matches the cells.
  if (Collides(PieceRow, PieceColumn)) PieceCells = old;
  else PieceRotation = uint16_t((PieceRotation + 1) % 4);
}

uint16_t FallDelay() {
  // A row takes 22 ticks at level 1 and 4 at level 10; higher levels stay at 4.
  if (Level >= 1 && Level <= 10) return uint16_t(24 - 2 * Level);
  return 4;
}

void LockPiece() {
  if (!PieceActive) return;
  for (int r = 0; r < kPieceSize; ++r)
    for (int c = 0; c < kPieceSize; ++c) {
      uint8_t v = Cell(PieceCells, r, c);
      int wr = PieceRow + r, wc = PieceColumn + c;
      if (v == 0 || wr < 0 || wr >= kWellRows || wc < 0 || wc >= kWellColumns) continue;
      WellAt(wr, wc) = v;
    }
}

void EndGame() {
  GameOver = true;
  // Must come before PieceActive is cleared, as LockPiece does nothing without an active piece.
  LockPiece();
  PieceActive = false;
}

void RemoveRow(int row) {
  if (row < 0 || row >= kWellRows) return;
  for (int r = row - 1; r >= 0; --r)
    for (int c = 0; c < kWellColumns; ++c) {
      Well[(r + 1) * kWellColumns + c] = Well[r * kWellColumns + c];
      PieceLayer[(r + 1) * kWellColumns + c] = PieceLayer[r * kWellColumns + c];
    }
  for (int c = 0; c < kWellColumns; ++c) {
    Well[c] = 0;
    PieceLayer[c] = 0;
  }
}

void CheckLines() {
  LinesAtCheck = 0;
  bool any_block = false;
  for (int r = 0; r < kWellRows; ++r) {
    int blocks = 0;
    for (int c = 0; c < kWellColumns; ++c) blocks += IsBlock(WellAt(r, c));
    any_block = any_block || blocks != 0;
    if (blocks != kWellColumns) {
      FullRows[r] = 0;
      continue;
    }
    FullRows[r] = 1;
    ++LinesAtCheck;
    ++Lines;
    // Lines grows by one per row, so a landing that takes it from 29 to 31 still meets this test,
    // and only once.
    if (Lines == kLinesToWin) {
      GameSoundEffect(kEffectWon);
      EndGame();
    }
    uint16_t new_level = uint16_t(Lines / 10 + 1);
    if (new_level > Level) Level = new_level;
    if (new_level > BackgroundLevel) {
      BackgroundLevel = new_level;
      BackgroundIndex = uint16_t((Lines / 10) % 10 + 1);
      LevelUpPending = true;
      GameSoundEffect(kEffectLevel);
    }
  }
  bool bottom_empty = true;
  for (int c = 0; c < kWellColumns; ++c) bottom_empty = bottom_empty && !IsBlock(WellAt(kWellRows - 1, c));
  if (bottom_empty && any_block) RemoveRow(kWellRows - 1);
  // One line gives 100, two give 400, four give 1600.
  Score += 100 * int32_t(LinesAtCheck) * LinesAtCheck;
}

namespace {

void Controls() {
  if (!PieceActive || Collides(PieceRow, PieceColumn)) return;
  auto take = [](int index) {
    bool held = KeyHeld[index];
    KeyHeld[index] = false;
    return held;
  };
  if (take(HeldDown) && !Collides(PieceRow, PieceColumn)) {
    ++PieceRow;
    ++DropCount;
    FallCounter = 0;
  }
  // Drops until the piece overlaps something, one row too far, and DropCount includes that row;
  // Land steps the piece back. A sideways move or turn later in this tick is tested at the lower
  // row, so it can still slip into a gap there.
  if (take(HeldIns))
    while (!Collides(PieceRow, PieceColumn)) {
      ++PieceRow;
      ++DropCount;
      FallCounter = 0;
    }
  if (take(HeldLeft) && !Collides(PieceRow, int16_t(PieceColumn - 1))) --PieceColumn;
  if (take(HeldRight) && !Collides(PieceRow, int16_t(PieceColumn + 1))) ++PieceColumn;
  if (take(HeldUp)) RotatePiece(1);
  if (take(HeldPad5)) RotatePiece(0);
}

void Land() {
  if (!PieceActive || !Collides(PieceRow, PieceColumn)) return;
  GameSoundEffect(kEffectLanded);
  // This makes a row moved by the reader worth 12 - 11 = 1 point at level 1 and 12 - 2 = 10 at
  // level 10.
  Score += int32_t(12 - FallDelay() / 2) * DropCount;
  --PieceRow;
  if (PieceRow < 0 && PieceColumn == 4) {
    EndGame();
  } else {
    LockPiece();
    PieceActive = false;
  }
}

}  // namespace

void GameTick() {
  PieceLayer.fill(0);
  if (!GameOver) {
    // Going from the top down works because RemoveRow moves only the rows above, so the marks
    // still to come keep their place.
    for (int r = 0; r < kWellRows; ++r)
      if (FullRows[r]) {
        FullRows[r] = 0;
        RemoveRow(r);
      }
    if (++FallCounter >= FallDelay()) {
      ++PieceRow;
      FallCounter = 0;
    }
    Controls();
    // Comes after Controls, so a new piece is not moved by keys in the tick that creates it.
    SpawnPiece();
    Land();
    CheckLines();
  }
  if (!PieceActive) return;
  for (int r = 0; r < kPieceSize; ++r)
    for (int c = 0; c < kPieceSize; ++c) {
      uint8_t v = PieceCells[r * kMatrixSide + c];
      int wr = PieceRow + r, wc = PieceColumn + c;
      if (v == 0 || wr < 0 || wr >= kWellRows || wc < 0 || wc >= kWellColumns) continue;
      PieceLayer[wr * kWellColumns + wc] = v;
    }
}
