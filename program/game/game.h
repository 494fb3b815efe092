// The block game's screens: the entry point the browser calls, the tiles and shaded text, the playing
// screen drawn from the rules' state, the level change and the win screen. All in mode 13h.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "program/display/display.h"

// Plays the game: title, game, and for a reader who clears 30 lines the win screen with the message
// and the revealed text (each cut to 255 characters). Returns in text mode.
void RunBlockGame(std::string_view message, std::string_view revealed);

// Constant data.
constexpr int kTileSide = 8;
constexpr int kTileBytes = 4 + kTileSide * kTileSide;  // an ImageRecord of 8x8
extern const Palette GamePalette;
extern const std::array<std::array<uint8_t, 8>, 8> BevelPattern;
extern const std::array<uint8_t, 7 * kTileBytes> BlockTiles;  // tile t (1..7) drawn in ramp t - 1
// The title's logo: the game's name in letters of 5x5 tiles.
constexpr int kTitleLetterCount = 7;
extern const std::array<uint8_t, kTitleLetterCount * 5 * 5> TitleLetters;
const uint8_t* BlockTile(uint8_t tile);

// Pages of the game: the backdrop, and WorkBuffer as the composing page.
extern uint16_t BackgroundPage;
uint16_t WorkPage();

// Screen layout.
constexpr int16_t kWellX = 112, kWellY = 20;
constexpr int16_t kPreviewX1 = 243, kPreviewY1 = 39, kPreviewX2 = 282, kPreviewY2 = 78;
constexpr uint8_t kFrameColour = 127;
constexpr int16_t kScoreY = 40, kLevelY = 56, kLinesY = 72;
constexpr int16_t kLabelX = 14, kDigitsX = 58;
constexpr int16_t kScoreX2 = 97, kCounterX2 = 73;

// Shaded text on the 40x25 grid of 8x8 cells, numbered from 1.
void WriteShaded(int16_t column, int16_t row, std::string_view text, uint8_t base, uint8_t divisor);
void WriteCentered(int16_t row, std::string_view text, uint8_t base, uint8_t divisor);
void ShadeText(int16_t column, int16_t row, int16_t length, uint8_t base, uint8_t divisor);
void MakeLabels();
extern std::array<uint8_t, 4 + 40 * 8> LabelImages[3];  // Score, Level, Lines
extern std::array<uint8_t, kTileBytes> DigitImages[10];

// Shown state.
extern uint16_t ShownLevel, ShownLines;
extern int32_t ShownScore;
extern std::array<uint8_t, 20 * 12> ShownCells;
extern int16_t LastBrightness;
void ResetShown();

void LoadBackground(uint16_t page, uint16_t index);
void DrawCell(uint16_t page, int row, int column, uint8_t value);
void RedrawWell(uint16_t page);
void ShowScore(uint16_t page);
void ShowLevel(uint16_t page);
void ShowLines(uint16_t page);
void DrawPreview(uint16_t page, uint16_t code);
void DrawFrame(bool full);
void RedrawAll();
void UpdateScreen();
void LevelUp();
void ApplyBrightness();  // SetBrightness when FadeLevel moved since it was last applied

void TitleScreen();
void WinScreen(std::string_view message, std::string_view revealed);

// Empties the BIOS keyboard buffer without waiting.
void DiscardWaitingKeys();
bool KeyWaiting();

// The game loop's screen update (UpdateScreen; a test may slow it down) and the ticks it has run.
extern void (*GameScreenUpdate)();
extern uint32_t TicksPlayed;
