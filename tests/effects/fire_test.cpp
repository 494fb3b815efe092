// The fire: its generator from a known seed, worked by hand, and one step on a small fixture.
#include <gtest/gtest.h>

#include <vector>

#include "program/effects/effects.h"

namespace {

// lo = 1234h, hi = 5678h: p = 1234h * 8405h = 09632B04h, so lo = 2B04h and
// hi = 0963h + 1234h * 0808h + 5678h * 8405h = 0963h + 31A0h + 9058h = CB5Bh (mod 10000h); plus one.
TEST(FireGenerator, FirstValuesFromAKnownSeed) {
  FireGenerator g{0x1234, 0x5678};
  AdvanceFire(g);
  EXPECT_EQ(g.hi, 0xCB5B);
  EXPECT_EQ(g.lo, 0x2B05);
  AdvanceFire(g);
  EXPECT_EQ(uint32_t(g.hi) << 16 | g.lo, 0x7B1E6B1Au);
  AdvanceFire(g);
  EXPECT_EQ(uint32_t(g.hi) << 16 | g.lo, 0x3FA17F83u);
}

TEST(FireStep, AveragesUpwardWrapsAtTheRowEndsAndSeedsTheBottomRow) {
  std::vector<uint8_t> b(kFireBufferBytes, 0);
  // Cell (0, 0) comes from row 1: itself (640), its right (642), its left, which at the row's start is
  // the last byte but one of row 0's second half (638), and below-right (1282).
  b[640] = 40, b[642] = 40, b[638] = 40, b[1282] = 40;
  // Cell (5, 80): its left neighbour at the row's start (x = 160 is the first half's middle, no wrap).
  b[640 * 6 + 160] = 100;
  FireSeed = {0x1234, 0x5678};
  FireStep(b.data());
  for (int at : {0, 1, 320, 321}) EXPECT_EQ(b[size_t(at)], 39) << at;  // 160 / 4 - 1
  for (int at : {640 * 5 + 160, 640 * 5 + 161, 640 * 5 + 480, 640 * 5 + 481}) EXPECT_EQ(b[size_t(at)], 24) << at;
  // The seeds: the top bit of each successive state, in the first byte of each bottom cell only.
  FireGenerator g{0x1234, 0x5678};
  for (int c = 0; c < 160; ++c) {
    AdvanceFire(g);
    ASSERT_EQ(b[size_t(640 * 71 + 2 * c)], (g.hi & 0x8000) ? 160 : 0) << c;
    ASSERT_EQ(b[size_t(640 * 71 + 2 * c + 1)], 0) << c;
  }
}

}  // namespace
