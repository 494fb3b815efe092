#include "pc/host/text_colours.h"

namespace pc::text_colours {
namespace {

// The sixteen text colours as the adapter's standard palette shows them, in the adapter's order.
// clang-format off
constexpr uint8_t kTextRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
// clang-format on

}  // namespace

uint8_t NearestTextColour(int red, int green, int blue) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    long dr = red - kTextRgb[i][0], dg = green - kTextRgb[i][1], db = blue - kTextRgb[i][2];
    long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) best = i, best_distance = distance;
  }
  return uint8_t(best);
}

uint8_t TextColourOf256(int index) {
  if (index < 0 || index > 255) return 7;
  if (index < 8) return kAnsiToText[index];
  if (index < 16) return uint8_t(kAnsiToText[index - 8] | 8);
  if (index < 232) {
    static constexpr int kLevel[6] = {0, 95, 135, 175, 215, 255};
    int n = index - 16;
    return NearestTextColour(kLevel[n / 36], kLevel[n / 6 % 6], kLevel[n % 6]);
  }
  int grey = 8 + 10 * (index - 232);
  return NearestTextColour(grey, grey, grey);
}

}  // namespace pc::text_colours
