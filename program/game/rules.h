// The block game's model and rules, stepped by one GameTick per timer tick. All state is global and
// reset at the start of every game.
#pragma once
#include <array>
#include <cstdint>

constexpr int kWellRows = 20;
constexpr int kWellColumns = 12;
constexpr int kPieceSize = 4;  // the rules use the top-left 4x4 of the 5x5 matrix
constexpr int kMatrixSide = 5;
constexpr int kQueueLength = 1200;
constexpr uint16_t kLinesToWin = 30;

using WellBytes = std::array<uint8_t, kWellRows * kWellColumns>;  // row-major, row 0 at the top
using PieceMatrix = std::array<uint8_t, kMatrixSide * kMatrixSide>;

extern WellBytes Well;        // 0 empty, 1..7 the colour of the piece that left the block
extern WellBytes PieceLayer;  // the falling piece only, rebuilt every tick
extern std::array<uint8_t, kWellRows> FullRows;

extern PieceMatrix PieceCells;
extern int16_t PieceRow, PieceColumn;  // well position of matrix cell (0, 0)
extern uint8_t PieceType;              // 1..7
extern uint16_t PieceRotation;         // 0..3
extern uint16_t FallCounter;           // ticks since the last automatic fall
extern uint16_t DropCount;             // rows moved down by the reader
extern bool PieceActive;

extern const std::array<PieceMatrix, 7> PieceShapes;

// Piece codes: size (always 4) in bits 0..2, type - 1 in bits 3..7.
extern std::array<uint16_t, kQueueLength> PieceQueue;
extern uint16_t QueueIndex, QueueCount;
extern uint16_t NextPieceCode;
extern bool PreviewChanged;

extern uint16_t Lines, Level;
extern int32_t Score;
extern uint16_t LinesAtCheck;
extern uint16_t BackgroundIndex, BackgroundLevel;  // index 1..10 into the game picture table
extern bool LevelUpPending;
extern bool GameOver;

// The sound effects of the game (landing 11, level 12, blocked spawn 14, the 30th line 15) go through
// this, so the rules can be watched without a sound card.
constexpr uint8_t kEffectLanded = 11, kEffectLevel = 12, kEffectBlocked = 14, kEffectWon = 15;
extern void (*GameSoundEffect)(uint8_t effect);

uint8_t& WellAt(int row, int column);
constexpr uint8_t PieceTypeOfCode(uint16_t code) { return uint8_t(((code >> 3) & 31) + 1); }
constexpr uint16_t PieceCodeOfType(uint8_t type) { return uint16_t((type - 1) * 8 + kPieceSize); }

// A new game's rules state: everything but the display and FullRows back to its start.
void ResetRules();

bool Collides(int16_t row, int16_t column);
void SpawnPiece();
void RotatePiece(uint8_t direction);  // 1 clockwise (Up), 0 counter-clockwise (keypad 5)
uint16_t FallDelay();
void LockPiece();
void EndGame();
void CheckLines();
void RemoveRow(int row);
void GameTick();

// One game from an empty well until Esc, a blocked well or the 30th line; drawn as it goes.
void PlayGame();
