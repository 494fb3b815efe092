#include "pc/host/cp437/cp437.h"

#include <gtest/gtest.h>

#include <set>

using namespace pc::cp437;

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
  std::set<char32_t> seen;
  for (int c = 1; c < 256; ++c) {
    char32_t u = ToUnicode(uint8_t(c));
    EXPECT_TRUE(seen.insert(u).second) << "byte " << c << " shares its character";
    ASSERT_TRUE(FromUnicode(u).has_value()) << "byte " << c;
    EXPECT_EQ(*FromUnicode(u), c);
  }
  // 00h shows as a space, and the space belongs to 20h.
  EXPECT_EQ(ToUnicode(0), U' ');
  EXPECT_EQ(FromUnicode(U' '), 0x20);
}

TEST(Cp437, KnownCodePoints) {
  struct Case {
    uint8_t byte;
    char32_t u;
  };
  // clang-format off
  const Case cases[] = {
      {0x01, U'☺'}, {0x02, U'☻'}, {0x0D, U'♪'}, {0x0A, U'◙'}, {0x1F, U'▼'}, {0x41, U'A'}, {0x7E, U'~'},
      {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x81, U'ü'}, {0x9E, U'₧'}, {0xB0, U'░'}, {0xB3, U'│'}, {0xC4, U'─'},
      {0xC9, U'╔'}, {0xCD, U'═'}, {0xDA, U'┌'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xE6, U'µ'}, {0xEA, U'Ω'},
      {0xF9, U'∙'}, {0xFA, U'·'}, {0xFB, U'√'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(ToUnicode(c.byte), c.u) << "byte " << int(c.byte);
    EXPECT_EQ(FromUnicode(c.u), c.byte) << "byte " << int(c.byte);
  }
}

TEST(Cp437, ControlCharactersKeepTheirBytes) {
  for (char32_t u = 0; u < 0x20; ++u) EXPECT_EQ(FromUnicode(u), uint8_t(u));
  EXPECT_EQ(FromUnicode(U'\t'), 0x09);
  EXPECT_EQ(FromUnicode(U'◙'), 0x0A);
}

TEST(Cp437, CharactersOutsideTheCodePage) {
  for (char32_t u : {U'€', U'\u007F', U'Ø', U'\uFEFF', char32_t(0x1F600), char32_t(0x110000)})
    EXPECT_FALSE(FromUnicode(u).has_value()) << uint32_t(u);
}

TEST(Cp437, ToUtf8ShowsGlyphsTextToUtf8KeepsOnlyLineControls) {
  using namespace std::string_literals;
  const std::string in = "A\x01\r\n\t\xC9\xCD\xBB\x81\x00z"s;
  EXPECT_EQ(ToUtf8(in), "A☺♪◙○╔═╗ü z");
  EXPECT_EQ(TextToUtf8(in), "A☺\r\n\t╔═╗ü z"s);
  // A terminal title sequence, a bell, a backspace and DEL: nothing reaches the host as a control.
  std::string hostile = TextToUtf8("\x1B]0;PWN\x07\x08\x7F\x9B"s);
  for (char c : hostile) EXPECT_FALSE(uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) << hostile;
  EXPECT_EQ(hostile, "←]0;PWN•◘⌂¢");
  EXPECT_EQ(ToUtf8(""), "");
}

TEST(Cp437, FromUtf8MixedText) {
  auto r = FromUtf8("Grüße ╔═╗\t½ √x ☺\r\n");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r,
            "Gr\x81\xE1"
            "e \xC9\xCD\xBB\t\xAB \xFBx \x01\r\n");
  EXPECT_EQ(FromUtf8("Ça £ ¥ ₧ ƒ α"),
            "\x80"
            "a \x9C \x9D \x9E \x9F \xE0");
  EXPECT_EQ(FromUtf8(""), std::string());
}

TEST(Cp437, FromUtf8ReportsWhereItFails) {
  struct Case {
    std::string text;
    size_t bad_at;
  };
  const Case cases[] = {
      {"abc€def", 3},  // no code page 437 form
      {"ab\x80"
       "cd",
       2},                        // stray continuation byte
      {"ü\xC3", 2},               // cut short at the end
      {"a\xE2\x94z", 1},          // cut short before a plain byte
      {"x\xC0\xAF", 1},           // overlong form of '/'
      {"xy\xE0\x80\xAF", 2},      // overlong three-byte form
      {"\xED\xA0\x80", 0},        // a surrogate
      {"ok\xF4\x90\x80\x80", 2},  // above U+10FFFF
      {"\xFF", 0},                // never valid
      {"d\x7F", 1},               // DEL: 7Fh is the house glyph, not a control
      {"\xF0\x9F\x98\x80!", 0},   // valid UTF-8, but not in the code page
  };
  for (const Case& c : cases) {
    size_t bad_at = 999;
    EXPECT_FALSE(FromUtf8(c.text, &bad_at).has_value()) << c.text;
    EXPECT_EQ(bad_at, c.bad_at) << c.text;
  }
  EXPECT_FALSE(FromUtf8("\xC3").has_value());  // bad_at may be left out
}

TEST(Cp437, Utf8RoundTripOfEveryByte) {
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(char(c));
  EXPECT_EQ(FromUtf8(ToUtf8(all)), all);
  EXPECT_EQ(FromUtf8(TextToUtf8(all)), all);
}
