#include "pc/chips/vga/fonts/fonts.h"

#include <gtest/gtest.h>

#include <bitset>
#include <set>
#include <vector>

namespace {

struct Font {
  const char* name;
  const uint8_t* bytes;
  int height;
  const uint8_t* Glyph(int c) const { return bytes + c * height; }
  bool Blank(int c) const {
    for (int y = 0; y < height; ++y)
      if (Glyph(c)[y]) return false;
    return true;
  }
};

std::vector<Font> Fonts() { return {{"8x16", pc::fonts::Font8x16(), 16}, {"8x8", pc::fonts::Font8x8(), 8}}; }

// Where a glyph's lines leave the cell: the columns lit in the top and bottom rows, the rows lit in the
// leftmost and rightmost columns.
struct Exits {
  std::set<int> up, down, left, right;
};

Exits ExitsOf(const Font& f, int c) {
  Exits e;
  const uint8_t* g = f.Glyph(c);
  for (int x = 0; x < 8; ++x) {
    if (g[0] & (0x80 >> x)) e.up.insert(x);
    if (g[f.height - 1] & (0x80 >> x)) e.down.insert(x);
  }
  for (int y = 0; y < f.height; ++y) {
    if (g[y] & 0x80) e.left.insert(y);
    if (g[y] & 0x01) e.right.insert(y);
  }
  return e;
}

// The line characters B3h-DAh: the kind of line leaving each side (0 none, 1 single, 2 double),
// in the order up, down, left, right.
struct Line {
  uint8_t code;
  uint8_t up, down, left, right;
};
// clang-format off
constexpr Line kLines[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0}, {0xB7, 0, 2, 1, 0},
    {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0}, {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0},
    {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0}, {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1},
    {0xC2, 0, 1, 1, 1}, {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2}, {0xCB, 0, 2, 2, 2},
    {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2}, {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1},
    {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1}, {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2},
    {0xD6, 0, 2, 0, 1}, {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};
// clang-format on

TEST(Fonts, BlankCharacters) {
  for (const Font& f : Fonts())
    for (int c : {0x00, 0x20, 0xFF}) EXPECT_TRUE(f.Blank(c)) << f.name << " " << c;
}

TEST(Fonts, EveryOtherCharacterIsDrawnAndNoTwoAreAlike) {
  for (const Font& f : Fonts()) {
    std::set<std::vector<uint8_t>> shapes;
    for (int c = 1; c < 0xFF; ++c) {
      if (c == 0x20) continue;
      EXPECT_FALSE(f.Blank(c)) << f.name << " " << std::hex << c;
      EXPECT_TRUE(shapes.insert({f.Glyph(c), f.Glyph(c) + f.height}).second)
          << f.name << " " << std::hex << c << " looks like another character";
    }
  }
}

TEST(Fonts, Blocks) {
  for (const Font& f : Fonts()) {
    int half = f.height / 2;
    for (int y = 0; y < f.height; ++y) {
      SCOPED_TRACE(testing::Message() << f.name << " row " << y);
      EXPECT_EQ(f.Glyph(0xDB)[y], 0xFF);
      EXPECT_EQ(f.Glyph(0xDC)[y], y >= half ? 0xFF : 0x00);
      EXPECT_EQ(f.Glyph(0xDF)[y], y < half ? 0xFF : 0x00);
      EXPECT_EQ(f.Glyph(0xDD)[y], 0xF0);
      EXPECT_EQ(f.Glyph(0xDE)[y], 0x0F);
    }
  }
}

TEST(Fonts, ShadesGetDarkerAndTile) {
  for (const Font& f : Fonts()) {
    int lit[3] = {};
    for (int s = 0; s < 3; ++s)
      for (int y = 0; y < f.height; ++y) lit[s] += int(std::bitset<8>(f.Glyph(0xB0 + s)[y]).count());
    int cell = 8 * f.height;
    EXPECT_EQ(lit[0] * 4, cell) << f.name;
    EXPECT_EQ(lit[1] * 2, cell) << f.name;
    EXPECT_EQ(lit[2] * 4, cell * 3) << f.name;
    // Stacked cells continue the pattern: the last row and the first differ as neighbouring rows do.
    for (int s = 0; s < 3; ++s) {
      const uint8_t* g = f.Glyph(0xB0 + s);
      EXPECT_EQ(g[f.height - 1], g[1]) << f.name << " " << s;
    }
  }
}

TEST(Fonts, LinesReachTheEdges) {
  for (const Font& f : Fonts()) {
    for (int c : {0xC4, 0xCD}) {
      Exits e = ExitsOf(f, c);
      EXPECT_FALSE(e.left.empty()) << f.name << " " << c;
      EXPECT_EQ(e.left, e.right) << f.name << " " << c;
    }
    for (int c : {0xB3, 0xBA}) {
      Exits e = ExitsOf(f, c);
      EXPECT_FALSE(e.up.empty()) << f.name << " " << c;
      EXPECT_EQ(e.up, e.down) << f.name << " " << c;
    }
  }
}

TEST(Fonts, LineCharactersJoinEachOther) {
  for (const Font& f : Fonts()) {
    // The single and double lines of the plain characters set where every line character leaves its cell.
    const std::set<int> none;
    const std::set<int> vertical[3] = {none, ExitsOf(f, 0xB3).up, ExitsOf(f, 0xBA).up};
    const std::set<int> horizontal[3] = {none, ExitsOf(f, 0xC4).left, ExitsOf(f, 0xCD).left};
    ASSERT_EQ(vertical[1].size(), 1u) << f.name;
    ASSERT_EQ(vertical[2].size(), 2u) << f.name;
    ASSERT_EQ(horizontal[1].size(), 1u) << f.name;
    ASSERT_EQ(horizontal[2].size(), 2u) << f.name;
    for (const Line& l : kLines) {
      SCOPED_TRACE(testing::Message() << f.name << " " << std::hex << int(l.code));
      Exits e = ExitsOf(f, l.code);
      EXPECT_EQ(e.up, vertical[l.up]);
      EXPECT_EQ(e.down, vertical[l.down]);
      EXPECT_EQ(e.left, horizontal[l.left]);
      EXPECT_EQ(e.right, horizontal[l.right]);
    }
  }
}

TEST(Fonts, DescendersGoBelowTheBaseline) {
  struct Metrics {
    Font font;
    int first_below;  // the first row under the letters' baseline
  };
  const std::vector<Font> fonts = Fonts();
  for (const Metrics& m : {Metrics{fonts[0], 12}, Metrics{fonts[1], 7}}) {
    for (int c = 'A'; c <= 'z'; ++c) {
      if (c > 'Z' && c < 'a') continue;
      bool below = false;
      for (int y = m.first_below; y < m.font.height; ++y) below |= m.font.Glyph(c)[y] != 0;
      bool descender = std::string_view("gjpqyQ").find(char(c)) != std::string_view::npos;
      if (c == 'Q' && m.font.height == 8) descender = false;  // no room for its tail below
      EXPECT_EQ(below, descender) << m.font.name << " " << char(c);
    }
  }
}

}  // namespace
