// The options menu's selection rules, its click test, the stored screen and the settings' ranges.
#include <gtest/gtest.h>

#include <string>

#include "program/options/options.h"
#include "program/bank/settings.h"
#include "program/services/text_font.h"

namespace {

std::array<bool, kOptionEntries + 1> AllBut(std::initializer_list<int> disabled) {
  std::array<bool, kOptionEntries + 1> e;
  e.fill(true);
  for (int d : disabled) e[size_t(d)] = false;
  return e;
}

TEST(OptionsSelection, MovesWrapAndSkipDisabledEntries) {
  struct Case {
    int from;
    OptionsMove move;
    std::initializer_list<int> disabled;
    int expected;
  };
  const Case cases[] = {
      {1, OptionsMove::kUp, {}, 11},       {11, OptionsMove::kDown, {}, 1},
      {7, OptionsMove::kDown, {8, 9}, 10}, {10, OptionsMove::kUp, {8, 9}, 7},
      {11, OptionsMove::kDown, {}, 1},     {7, OptionsMove::kDown, {8, 9, 10}, 11},
      {5, OptionsMove::kHome, {}, 1},      {5, OptionsMove::kEnd, {8, 9, 10}, 11},
      {3, OptionsMove::kUp, {}, 2},        {3, OptionsMove::kDown, {}, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MoveOptionSelection(c.from, c.move, AllBut(c.disabled)), c.expected) << "from " << c.from;
  }
}

TEST(OptionsClick, EntriesOnlyInsideTheirArea) {
  struct Case {
    int column, row, entry;  // 1-based cells
  };
  const Case cases[] = {{24, 9, 1}, {54, 19, 11}, {30, 14, 6}, {23, 9, 0}, {55, 9, 0}, {30, 8, 0}, {30, 20, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(OptionEntryAt(uint16_t((c.column - 1) * 8), uint16_t((c.row - 1) * 8)), c.entry)
        << c.column << "," << c.row;
  }
}

std::string ScreenText(int row, int from, int to) {
  const auto& s = OptionsScreen();
  std::string text;
  for (int c = from; c <= to; ++c) text += char(s[size_t(row * 160 + c * 2)]);
  return text;
}
uint8_t ScreenAttr(int column, int row) { return OptionsScreen()[size_t(row * 160 + column * 2 + 1)]; }

TEST(OptionsScreen, LabelsFieldsAndFrames) {
  EXPECT_EQ(ScreenText(3, 34, 44), "  OPTIONS  ");
  EXPECT_EQ(ScreenAttr(34, 3), 0x4F);
  EXPECT_EQ(ScreenText(6, 25, 53), "Use Left and Right Arrow Keys");
  EXPECT_EQ(ScreenText(8, 29, 37), "Music Vol");
  EXPECT_EQ(ScreenText(11, 29, 49), "Rotate Music [OFF/ON]");
  EXPECT_EQ(ScreenText(12, 29, 50), "Mouse Support [OFF/ON]");
  EXPECT_EQ(ScreenText(17, 25, 25), "A");
  EXPECT_EQ(ScreenText(18, 29, 47), "Return to Main Menu");
  EXPECT_EQ(ScreenText(20, 34, 44), "Now Playing");
  EXPECT_EQ(uint8_t(ScreenText(8, 40, 40)[0]), 0xFA);
  EXPECT_EQ(ScreenAttr(40, 8), 0x08);
  EXPECT_EQ(ScreenText(13, 40, 40), "[");
  EXPECT_EQ(ScreenText(14, 49, 49), "]");
  EXPECT_EQ(uint8_t(ScreenText(4, 21, 21)[0]), 0xD6);
  EXPECT_EQ(uint8_t(ScreenText(23, 58, 58)[0]), 0xBD);
  EXPECT_EQ(uint8_t(ScreenText(5, 59, 59)[0]), 0xDA);
  EXPECT_EQ(uint8_t(ScreenText(10, 79, 79)[0]), 0xBA);
  EXPECT_EQ(ScreenAttr(25, 8), 0x0C);
  EXPECT_EQ(OptionsScreen()[24 * 160], 0);
  EXPECT_EQ(OptionsScreen()[24 * 160 + 1], 0);
}

TEST(Settings, StoredValuesOutOfRangeComeBackInRange) {
  ApplySettings({17, 200, 0, 5, 0, 16, 12});
  EXPECT_EQ(MusicVolume, 12);
  EXPECT_EQ(EffectVolume, 12);
  EXPECT_TRUE(AutoNextTune);  // any byte other than 0
  EXPECT_FALSE(MouseSupport);
  EXPECT_EQ(Brightness, 7);
  EXPECT_EQ(TextFont, 10);
  ApplySettings({0, 16, 0, 0, 1, 15, 11});
  EXPECT_EQ(MusicVolume, 0);
  EXPECT_EQ(EffectVolume, 16);
  EXPECT_EQ(Brightness, 15);
  EXPECT_EQ(TextFont, 11);
  SettingsBytes back = CurrentSettings();
  EXPECT_EQ(back, (SettingsBytes{0, 16, 0, 0, 1, 15, 11}));
}

TEST(Fonts, TheTableInIndexOrder) {
  const char* names[] = {"Antique", "Brodway", "Courier", "Lite",   "Medieval", "Modern",
                         "Roman",   "Sans",    "Scrawl",  "Script", "Standard", "Thin"};
  for (int i = 0; i < kFontCount; ++i) EXPECT_EQ(FontName(i), names[i]);
  EXPECT_EQ(FontName(12), "");
}

}  // namespace
