#include <gtest/gtest.h>

#include "program/services/text_display.h"
#include "program/display/display.h"
#include "program/shell/shell.h"
#include "program/bank/settings.h"

namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
Rgb Entry(int i) { return {WorkPalette[i * 3], WorkPalette[i * 3 + 1], WorkPalette[i * 3 + 2]}; }

TEST(TextPalette, StoredEgaColoursScaledByBrightness) {
  struct Case {
    int16_t brightness;
    int entry;
    Rgb rgb;
  };
  const Case cases[] = {
      {7, 0x00, {0, 0, 0}},    {7, 0x01, {0, 0, 42}},   {7, 0x08, {0, 0, 21}},   {7, 0x14, {42, 21, 0}},
      {7, 0x07, {42, 42, 42}}, {7, 0x38, {21, 21, 21}}, {7, 0x3F, {63, 63, 63}}, {15, 0x3F, {63, 63, 63}},
      {15, 0x01, {0, 0, 63}},  {15, 0x08, {0, 0, 42}},  {0, 0x3F, {7, 7, 7}},    {3, 0x07, {21, 21, 21}},
  };
  for (const Case& c : cases) {
    Brightness = c.brightness;
    BuildTextPalette();
    EXPECT_EQ(Entry(c.entry), c.rgb) << "brightness " << c.brightness << " entry " << c.entry;
  }
  for (int i = 64; i < 256; ++i) EXPECT_EQ(Entry(i), (Rgb{0, 0, 0}));
  Brightness = 7;
}

}  // namespace
