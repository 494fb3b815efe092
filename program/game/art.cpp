// The game's constant pictures: its palette, the bevel every block tile is made from, the tiles, and the
// block letters of the title.
#include "program/game/game.h"

namespace {

// Ramp r, shade k: (k * a, k * b, k * c).
struct Ramp {
  uint8_t a, b, c;
};
constexpr Ramp kRamps[8] = {{0, 2, 4}, {0, 4, 0}, {0, 4, 4}, {4, 0, 0}, {4, 0, 4}, {4, 2, 0}, {4, 4, 0}, {4, 4, 4}};

constexpr Palette MakeGamePalette() {
  Palette p{};
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 16; ++k) {
      int entry = 16 * r + k;
      p[entry * 3 + 0] = uint8_t(k * kRamps[r].a);
      p[entry * 3 + 1] = uint8_t(k * kRamps[r].b);
      p[entry * 3 + 2] = uint8_t(k * kRamps[r].c);
    }
  return p;
}

constexpr std::array<std::array<uint8_t, 8>, 8> kBevel = {{
    {15, 15, 15, 15, 15, 15, 15, 10},
    {15, 14, 14, 14, 14, 14, 10, 4},
    {15, 14, 13, 13, 13, 10, 6, 4},
    {15, 14, 13, 11, 10, 8, 6, 4},
    {15, 14, 13, 10, 9, 8, 6, 4},
    {15, 14, 10, 8, 8, 8, 6, 4},
    {15, 10, 6, 6, 6, 6, 6, 4},
    {10, 4, 4, 4, 4, 4, 4, 4},
}};

constexpr std::array<uint8_t, 7 * kTileBytes> MakeTiles() {
  std::array<uint8_t, 7 * kTileBytes> tiles{};
  for (int t = 0; t < 7; ++t) {
    uint8_t* tile = tiles.data() + t * kTileBytes;
    tile[0] = kTileSide;  // width, then height, little-endian
    tile[2] = kTileSide;
    for (int y = 0; y < kTileSide; ++y)
      for (int x = 0; x < kTileSide; ++x) tile[4 + y * kTileSide + x] = uint8_t(kBevel[y][x] + 16 * t);
  }
  return tiles;
}

// S, T, R, I, P, E, S: the game's own name, five rows of five.
constexpr const char* kLetterRows[kTitleLetterCount][5] = {
    {".XXXX", "X....", ".XXX.", "....X", "XXXX."}, {"XXXXX", "..X..", "..X..", "..X..", "..X.."},
    {"XXXX.", "X...X", "XXXX.", "X..X.", "X...X"}, {".XXX.", "..X..", "..X..", "..X..", ".XXX."},
    {"XXXX.", "X...X", "XXXX.", "X....", "X...."}, {"XXXXX", "X....", "XXXX.", "X....", "XXXXX"},
    {".XXXX", "X....", ".XXX.", "....X", "XXXX."},
};

constexpr std::array<uint8_t, kTitleLetterCount * 25> MakeLetters() {
  std::array<uint8_t, kTitleLetterCount * 25> flags{};
  for (int i = 0; i < kTitleLetterCount; ++i)
    for (int j = 0; j < 5; ++j)
      for (int k = 0; k < 5; ++k) flags[i * 25 + j * 5 + k] = kLetterRows[i][j][k] == 'X';
  return flags;
}

}  // namespace

const Palette GamePalette = MakeGamePalette();
const std::array<std::array<uint8_t, 8>, 8> BevelPattern = kBevel;
const std::array<uint8_t, 7 * kTileBytes> BlockTiles = MakeTiles();
const std::array<uint8_t, kTitleLetterCount* 5 * 5> TitleLetters = MakeLetters();

// Values beyond the seven tiles never reach the well; they are drawn as the last tile rather than from
// whatever lies behind the table.
const uint8_t* BlockTile(uint8_t tile) {
  if (tile < 1) tile = 1;
  if (tile > 7) tile = 7;
  return BlockTiles.data() + (tile - 1) * kTileBytes;
}
