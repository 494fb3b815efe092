#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "program/display/display.h"

namespace {

// Off-screen pages in conventional memory; drawing needs no adapter.
constexpr uint16_t kPageA = 0x2000;
constexpr uint16_t kPageB = 0x3000;

uint8_t* Page(uint16_t segment) { return pc::Ptr(segment, 0); }
uint8_t At(uint16_t segment, int x, int y) { return Page(segment)[y * kPageWidth + x]; }

class Draw : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(Page(kPageA), 0, 65536);
    std::memset(Page(kPageB), 0, 65536);
    DrawSegment = kPageA;
  }
  void TearDown() override { DrawSegment = kScreenSegment; }

  // The box of pixels holding colour c on page A, and how many there are.
  struct Found {
    int count = 0, x1 = 9999, y1 = 9999, x2 = -1, y2 = -1;
  };
  static Found Find(uint16_t segment, uint8_t c) {
    Found f;
    for (int y = 0; y < kPageHeight; ++y)
      for (int x = 0; x < kPageWidth; ++x)
        if (At(segment, x, y) == c) {
          ++f.count;
          f.x1 = std::min(f.x1, x), f.y1 = std::min(f.y1, y);
          f.x2 = std::max(f.x2, x), f.y2 = std::max(f.y2, y);
        }
    return f;
  }
};

struct ClipCase {
  int16_t x1, y1, x2, y2;
  bool drawn;
  int16_t cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;  // the box after clipping
};

// Corner by corner: a far corner beyond the page is pulled in, a near corner beyond it draws nothing.
const ClipCase kClipCases[] = {
    {-10, -10, 400, 300, true, 0, 0, 319, 199},
    {330, 0, 400, 10, false},
    {0, 0, 0, 0, true, 0, 0, 0, 0},
    {319, 199, 319, 199, true, 319, 199, 319, 199},
    {315, 195, 400, 400, true, 315, 195, 319, 199},
    {-5, 10, -1, 20, false},    // x2 negative
    {10, -5, 20, -1, false},    // y2 negative
    {10, 200, 20, 300, false},  // y1 below the page
    {320, 10, 330, 20, false},  // x1 right of the page
    {-100, 50, 5, 60, true, 0, 50, 5, 60},
    {40, 30, 39, 40, false},  // empty box
    {-32768, -32768, 32767, 32767, true, 0, 0, 319, 199},
};

TEST_F(Draw, ClippingTable) {
  for (const ClipCase& c : kClipCases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")");
    int16_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    ASSERT_EQ(ClipBox(x1, y1, x2, y2), c.drawn);
    std::memset(Page(kPageA), 0, 65536);
    FillBox(c.x1, c.y1, c.x2, c.y2, 9);
    Found f = Find(kPageA, 9);
    if (!c.drawn) {
      EXPECT_EQ(f.count, 0);
      continue;
    }
    EXPECT_EQ(f.x1, c.cx1);
    EXPECT_EQ(f.y1, c.cy1);
    EXPECT_EQ(f.x2, c.cx2);
    EXPECT_EQ(f.y2, c.cy2);
    EXPECT_EQ(f.count, (c.cx2 - c.cx1 + 1) * (c.cy2 - c.cy1 + 1));
    for (int i = kPageBytes; i < 65536; ++i) ASSERT_EQ(Page(kPageA)[i], 0) << "past the page at " << i;
  }
}

TEST_F(Draw, BoxCopiesClipAlike) {
  for (int i = 0; i < kPageBytes; ++i) Page(kPageA)[i] = uint8_t(1 + i % 250);
  for (const ClipCase& c : kClipCases) {
    std::memset(Page(kPageB), 0, 65536);
    DrawSegment = kPageB;
    CopyBox(kPageA, kPageB, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(DrawSegment, kScreenSegment);
    int copied = 0;
    for (int y = 0; y < kPageHeight; ++y)
      for (int x = 0; x < kPageWidth; ++x) {
        bool inside = c.drawn && x >= c.cx1 && x <= c.cx2 && y >= c.cy1 && y <= c.cy2;
        ASSERT_EQ(At(kPageB, x, y), inside ? At(kPageA, x, y) : 0) << x << "," << y;
        copied += inside;
      }
    EXPECT_EQ(copied > 0, c.drawn);
  }
}

TEST_F(Draw, MaskedCopyKeepsTheDestinationUnderColourZero) {
  for (int x = 0; x < kPageWidth; ++x) {
    Page(kPageA)[10 * kPageWidth + x] = uint8_t(x % 3 == 0 ? 0 : 5);
    Page(kPageB)[10 * kPageWidth + x] = 7;
  }
  CopyBoxMasked(kPageA, kPageB, 0, 10, 319, 10);
  for (int x = 0; x < kPageWidth; ++x) ASSERT_EQ(At(kPageB, x, 10), x % 3 == 0 ? 7 : 5) << x;
  EXPECT_EQ(DrawSegment, kScreenSegment);
}

TEST_F(Draw, CopyPageCopiesAllAndTargetsTheScreen) {
  for (int i = 0; i < 65536; ++i) Page(kPageA)[i] = uint8_t(i * 7 + 3);
  CopyPage(kPageA, kPageB);
  EXPECT_EQ(std::memcmp(Page(kPageA), Page(kPageB), kPageBytes), 0);
  EXPECT_EQ(Page(kPageB)[kPageBytes], 0) << "64000 bytes, not the segment";
  EXPECT_EQ(DrawSegment, kScreenSegment);
}

TEST_F(Draw, LinesRectangleAndClearPage) {
  HLine(5, 9, 3, 1);
  VLine(2, 4, 0, 2);
  Found h = Find(kPageA, 1), v = Find(kPageA, 2);
  EXPECT_EQ(h.count, 5);
  EXPECT_EQ(h.x1, 5);
  EXPECT_EQ(h.y1, 3);
  EXPECT_EQ(v.count, 3);
  EXPECT_EQ(v.y2, 4);
  HLine(9, 5, 50, 3);  // reversed: nothing
  EXPECT_EQ(Find(kPageA, 3).count, 0);

  Rectangle(100, 50, 109, 59, 4);
  Found r = Find(kPageA, 4);
  EXPECT_EQ(r.count, 36);
  EXPECT_EQ(At(kPageA, 105, 55), 0);
  EXPECT_EQ(r.x1, 100);
  EXPECT_EQ(r.y2, 59);

  ClearPage();
  EXPECT_EQ(Find(kPageA, 0).count, kPageWidth * kPageHeight);
}

std::vector<uint8_t> Image(uint16_t w, uint16_t h) {
  std::vector<uint8_t> image(4 + size_t(w) * h);
  image[0] = uint8_t(w), image[1] = uint8_t(w >> 8), image[2] = uint8_t(h), image[3] = uint8_t(h >> 8);
  for (size_t i = 0; i < size_t(w) * h; ++i) image[4 + i] = uint8_t(10 + i);  // row r, column c: 10 + r*w + c
  return image;
}

struct PutCase {
  int16_t x, y;
  int drawn_x1, drawn_y1, drawn_x2, drawn_y2;  // drawn_x2 < drawn_x1: nothing
  int image_col, image_row;                    // the image pixel at the drawn box's top-left
};

TEST_F(Draw, PutImageClipping) {
  const uint16_t w = 8, h = 5;
  std::vector<uint8_t> image = Image(w, h);
  const PutCase cases[] = {
      {10, 20, 10, 20, 17, 24, 0, 0},
      {319, 0, 319, 0, 319, 4, 0, 0},  // one column
      {320, 0, 0, 0, -1, -1, 0, 0},    // nothing
      {0, 200, 0, 0, -1, -1, 0, 0},
      {0, -5, 0, 0, -1, -1, 0, 0},  // y = -height
      {0, -4, 0, 0, 7, 0, 0, 4},    // only the last row, on row 0
      {-7, 0, 0, 0, 0, 4, 7, 0},    // only the last column
      {-8, 0, 0, 0, -1, -1, 0, 0},
      {-3, -2, 0, 0, 4, 2, 3, 2},
      {315, 197, 315, 197, 319, 199, 0, 0},  // cut on the right and at the bottom
  };
  for (const PutCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "at (" << c.x << "," << c.y << ")");
    std::memset(Page(kPageA), 0, 65536);
    PutImage(c.x, c.y, image.data(), ModeCopy);
    for (int y = 0; y < kPageHeight; ++y)
      for (int x = 0; x < kPageWidth; ++x) {
        bool inside = x >= c.drawn_x1 && x <= c.drawn_x2 && y >= c.drawn_y1 && y <= c.drawn_y2;
        uint8_t want = 0;
        if (inside) want = uint8_t(10 + (c.image_row + y - c.drawn_y1) * w + c.image_col + x - c.drawn_x1);
        ASSERT_EQ(At(kPageA, x, y), want) << x << "," << y;
      }
    for (int i = kPageBytes; i < 65536; ++i) ASSERT_EQ(Page(kPageA)[i], 0);
  }
}

TEST_F(Draw, TransparentPutImageLeavesThePageUnderColourZero) {
  std::vector<uint8_t> image = Image(4, 2);
  image[4 + 1] = 0;
  image[4 + 6] = 0;
  FillBox(0, 0, 319, 199, 99);
  PutImage(1, 1, image.data(), ModeTransparent);
  EXPECT_EQ(At(kPageA, 1, 1), 10);
  EXPECT_EQ(At(kPageA, 2, 1), 99);
  EXPECT_EQ(At(kPageA, 3, 2), 99);
  EXPECT_EQ(At(kPageA, 4, 2), 17);
  PutImage(1, 1, image.data(), ModeCopy);
  EXPECT_EQ(At(kPageA, 2, 1), 0);
}

TEST_F(Draw, GetImageThenPutImageElsewhere) {
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) Page(kPageA)[(40 + y) * kPageWidth + 30 + x] = uint8_t(1 + x + 12 * y);
  const pc::FarPtr record{0, 0x5000};
  GetImage(30, 40, 41, 49, record);
  EXPECT_EQ(ImageWidth(pc::Ptr(record)), 12);
  EXPECT_EQ(ImageHeight(pc::Ptr(record)), 10);
  EXPECT_EQ(pc::Ptr(record)[4 + 12 + 1], 14);  // row 1, column 1
  PutImage(200, 100, record, ModeCopy);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(At(kPageA, 200 + x, 100 + y), At(kPageA, 30 + x, 40 + y));
  GetImage(5, 5, 4, 9, record);
  EXPECT_EQ(ImageWidth(pc::Ptr(record)), 0) << "an empty box is an empty image";
  EXPECT_EQ(ImageHeight(pc::Ptr(record)), 0);
}

// The unclipped primitives stay inside their segment whatever the caller passes.
TEST_F(Draw, UnclippedDrawingStaysInItsSegment) {
  std::memset(Page(kPageB), 0, 65536);
  HLine(-20, 400, 199, 6);
  VLine(-300, 300, 5, 6);
  for (int i = 0; i < 65536; ++i) ASSERT_EQ(Page(kPageB)[i], 0) << i;
}

// A record that claims more pixels than the address space holds behind it is neither read nor written.
TEST_F(Draw, ImageRecordsStayInsideTheAddressSpace) {
  const pc::FarPtr last{0xFFF0, 0xFFFF};  // the highest far pointer: 65552 bytes of room behind it
  uint8_t* record = pc::Ptr(last);
  record[0] = 0xE8, record[1] = 0x03, record[2] = 0xE8, record[3] = 0x03;  // 1000 x 1000
  std::memset(record + 4, 5, 60);
  PutImage(0, 0, last, ModeCopy);
  EXPECT_EQ(Find(kPageA, 5).count, 0);
  GetImage(0, 0, 299, 249, last);
  EXPECT_EQ(record[0], 0xE8) << "75000 pixels do not fit there";
  GetImage(0, 0, 319, 199, last);  // 64000 do
  EXPECT_EQ(ImageWidth(record), 320);
}

}  // namespace
