// The window's own enlarging of the frame: whole multiples crisp, uneven ones smoothed, and a changed
// frame row redrawn over every window row it shows in.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontends/window/scaler.h"

namespace {

using frontends::window::FrameScaler;

std::vector<uint32_t> Draw(FrameScaler& scaler, const std::vector<uint32_t>& frame, int w, int h) {
  std::vector<uint32_t> picture(size_t(w) * size_t(h), 0);
  scaler.TakeRows(frame.data(), 0, INT32_MAX);
  scaler.DrawRows(picture.data(), size_t(w), 0, h - 1);
  return picture;
}

TEST(FrameScaler, WholeMultiplesMakeEachPixelASquareBlock) {
  const std::vector<uint32_t> frame = {0xFF102030, 0xFFFFFFFF, 0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
  FrameScaler scaler;
  ASSERT_TRUE(scaler.Configure(3, 2, 9, 6, false));
  auto picture = Draw(scaler, frame, 9, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(picture[size_t(y * 9 + x)], frame[size_t(y / 3 * 3 + x / 3)]) << x << "," << y;
  EXPECT_FALSE(scaler.Configure(3, 2, 9, 6, false)) << "nothing changed";
}

TEST(FrameScaler, UnevenScalesKeepFlatColoursAndBlendOnlyAtEdges) {
  // Left half white, right half a dark blue, 8x4 stretched to 21x11.
  std::vector<uint32_t> frame(32);
  for (int i = 0; i < 32; ++i) frame[size_t(i)] = (i % 8) < 4 ? 0xFFFFFFFF : 0xFF000040;
  FrameScaler scaler;
  scaler.Configure(8, 4, 21, 11, true);
  auto picture = Draw(scaler, frame, 21, 11);
  for (int y = 0; y < 11; ++y) {
    const uint32_t* row = &picture[size_t(y) * 21];
    EXPECT_EQ(row[0], 0xFFFFFFFFu);
    EXPECT_EQ(row[20], 0xFF000040u);
    for (int x = 1; x < 21; ++x) {
      EXPECT_LE(row[x] & 0xFF0000, row[x - 1] & 0xFF0000) << "red falls from left to right, row " << y;
      if (x < 8 || x > 13) {
        EXPECT_TRUE(row[x] == 0xFFFFFFFF || row[x] == 0xFF000040) << "flat at " << x;
      }
    }
    EXPECT_EQ(picture[size_t(y) * 21 + 10] >> 24, 0xFFu) << "opaque";
  }
  int blended = 0;
  for (int x = 0; x < 21; ++x) blended += picture[size_t(x)] != 0xFFFFFFFF && picture[size_t(x)] != 0xFF000040;
  EXPECT_GE(blended, 1);
  EXPECT_LE(blended, 3) << "the edge spreads over about one source pixel's width";
}

// A text frame at twice its width, the commonest window: centre on centre, the pixels between two source
// pixels lie a quarter and three quarters of the way from one to the next, each byte rounded down.
TEST(FrameScaler, TwiceTheWidthBlendsAQuarterAndThreeQuartersBetweenNeighbours) {
  const int n = 37;
  std::vector<uint32_t> frame(n);
  uint32_t seed = 12345;
  for (uint32_t& p : frame) p = seed = seed * 1664525u + 1013904223u;
  auto between = [](uint32_t a, uint32_t b, int weight) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      int x = int(a >> shift) & 0xFF, y = int(b >> shift) & 0xFF;
      out |= uint32_t(x + (((y - x) * weight) >> 8)) << shift;
    }
    return out;
  };
  FrameScaler scaler;
  scaler.Configure(n, 1, 2 * n, 1, true);
  auto picture = Draw(scaler, frame, 2 * n, 1);
  EXPECT_EQ(picture[0], frame[0]);
  EXPECT_EQ(picture[2 * n - 1], frame[n - 1]);
  for (int k = 0; k + 1 < n; ++k) {
    EXPECT_EQ(picture[size_t(2 * k + 1)], between(frame[size_t(k)], frame[size_t(k + 1)], 64)) << k;
    EXPECT_EQ(picture[size_t(2 * k + 2)], between(frame[size_t(k)], frame[size_t(k + 1)], 192)) << k;
  }
}

TEST(FrameScaler, AChangedRowIsRedrawnWhereverItShows) {
  for (bool smooth : {false, true}) {
    const int fw = 6, fh = 10, pw = 15, ph = 27;
    std::vector<uint32_t> frame(size_t(fw * fh));
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = 0xFF000000 | uint32_t(i * 0x030507);
    for (int row = 0; row < fh; ++row) {
      FrameScaler scaler;
      scaler.Configure(fw, fh, pw, ph, smooth);
      auto before = Draw(scaler, frame, pw, ph);
      std::vector<uint32_t> changed = frame;
      for (int x = 0; x < fw; ++x) changed[size_t(row * fw + x)] ^= 0x00FFFFFF;
      auto after = Draw(scaler, changed, pw, ph);
      int first = 0, last = -1;
      scaler.RowsReached(row, row, first, last);
      for (int y = 0; y < ph; ++y) {
        bool differs = false;
        for (int x = 0; x < pw; ++x) differs |= before[size_t(y * pw + x)] != after[size_t(y * pw + x)];
        if (differs) {
          EXPECT_TRUE(y >= first && y <= last) << "row " << row << " shows at " << y << ", smooth " << smooth;
        }
      }
      EXPECT_LE(first, last);
    }
  }
}

}  // namespace
