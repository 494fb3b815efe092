// The presentation effects: the introduction (a rotating zoom over a picture, then three textured cubes
// with rolling letters), the issue title over a fire, and the closing screens (a lens over the closing
// picture, and the picture tube switching off). Each scene runs on TickCount and the fade protocol and
// ends early on a key or a mouse button, except the switch-off, which always takes its 70 frames.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "program/display/display.h"
#include "pc/core/memory.h"

// Start-up step: the trigonometry, the artwork from the image, and the letter and font tables.
void EffectsInit();
// Reads the artwork block from the image again (after it was changed in memory).
void ReloadArtwork();

// The artwork the image carries.
extern std::array<const uint8_t*, 16> LetterSprites;  // ImageRecords, 39 rows each
extern std::array<int16_t, 16> LetterOffsets;         // x of each letter in the line: the widths before it
extern std::array<const uint8_t*, 96> BigFont;        // 16x20 ImageRecords for characters 32..127
extern Palette ScenePalette;                          // the cube scene's colours
extern Palette TitlePalette;                          // the fire's ramps, then the lettering's colours
extern const int8_t* LensTable;                       // 6400 displacements, indexed dx * 80 + dy

// The introduction.
extern std::array<double, 256> CosTable, SinTable;  // of a * pi / 128
void IntroRotozoom();
void IntroCube();
void BuildRotoTables();
void RotoZoom(uint16_t centre_u, uint16_t centre_v, uint16_t zoom, uint8_t angle);
void RotatePoint(double& x, double& y, double& z, uint8_t a, uint8_t b, uint8_t c);
bool BackFacing(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3);
struct TriangleCorner {
  int16_t x, y, u, v;
};
extern uint16_t TriangleTarget;  // the page TexTriangle draws on
constexpr uint16_t kCubeTextureRow = 270;
void TexTriangle(TriangleCorner p1, TriangleCorner p2, TriangleCorner p3, pc::FarPtr texture, uint8_t colour_offset);
// BounceCurve[x + 50] for x = -50..319.
std::array<int16_t, 370> BuildBounceCurve();
std::array<uint8_t, 256> BuildWobbleTable();

// The title screen.
constexpr uint16_t kFireBufferBytes = 46080;
struct FireGenerator {
  uint16_t lo = 0, hi = 0;
};
extern FireGenerator FireSeed;
void SeedFireFromDosTime();
void AdvanceFire(FireGenerator& state);
void FireStep(uint8_t* fire);  // one frame on the 46080-byte buffer
void TitleScreenFire();
void WriteBig(std::string_view text, int16_t x, int16_t y);
void WriteBigCentered(std::string_view text, int16_t y);

// The closing screens.
void LensScreen();
void ApplyLens(uint16_t page, int16_t x, int16_t y);
void SwitchOff();
