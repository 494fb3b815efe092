// The text screen as the CRT controller shows it: start address, preset row scan, the line-compare
// split screen, the character generator, blink and the cursor.
#include <string>
#include <vector>

#include "vga_fixture.h"

namespace vga_test {
namespace {

// Every cell of video row r holds character r.
void MarkVideoRows() {
  for (int r = 0; r < 204; ++r) {
    for (int c = 0; c < 80; ++c) pc::Poke16(0xB800, uint16_t((r * 80 + c) * 2), uint16_t(0x0700 | (r & 0xFF)));
  }
}

// The CRTC writes of a smooth-scrolling reader with a status line in the split screen.
void SetScroll(uint8_t scan, uint16_t start) {
  pc::Out8(0x3D4, 0x0D);
  pc::Out8(0x3D5, uint8_t(start));
  pc::Out8(0x3D4, 0x0C);
  pc::Out8(0x3D5, uint8_t(start >> 8));
  pc::Out8(0x3D4, 0x08);
  pc::Out8(0x3D5, scan);
}
void Split(bool on) {
  auto modify = [](uint8_t index, uint8_t set, uint8_t clear) {
    pc::Out8(0x3D4, index);
    uint8_t v = pc::In8(0x3D5);
    pc::Out8(0x3D5, uint8_t((v | set) & ~clear));
  };
  pc::Out8(0x3D4, 0x18);
  pc::Out8(0x3D5, on ? 0x80 : 0xFF);
  modify(0x07, 0x10, 0);
  if (on) {
    modify(0x09, 0, 0x40);
  } else {
    modify(0x09, 0x40, 0);
  }
}

struct ScrollCase {
  const char* name;
  uint16_t start;
  uint8_t preset;
  bool split;
  int shown[4];  // the video rows on screen rows 0, 1, 23 and 24
};

TEST_F(VgaTest, DisplayedTextFollowsStartAddressPresetRowScanAndSplit) {
  const ScrollCase cases[] = {
      {"home", 0, 0, false, {0, 1, 23, 24}},
      {"one row down", 80, 0, false, {1, 2, 24, 25}},
      {"seven scan lines keep the row's middle", 80, 7, false, {1, 2, 24, 25}},
      {"eight scan lines show the next row", 80, 8, false, {2, 3, 25, 26}},
      {"status line from offset 0", 80, 0, true, {1, 2, 24, 0}},
      {"split ignores the preset row scan", 80, 15, true, {2, 3, 25, 0}},
      {"deep in the window", 8000, 3, true, {100, 101, 123, 0}},
      {"split off again", 8000, 3, false, {100, 101, 123, 124}},
  };
  MarkVideoRows();
  for (const ScrollCase& c : cases) {
    SetScroll(c.preset, c.start);
    Split(c.split);
    std::vector<std::string> rows = pc::vga::DisplayedText();
    ASSERT_EQ(rows.size(), 25u);
    const int screen_rows[4] = {0, 1, 23, 24};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(uint8_t(rows[screen_rows[i]][0]), c.shown[i]) << c.name << ", screen row " << screen_rows[i];
      EXPECT_EQ(uint8_t(rows[screen_rows[i]][79]), c.shown[i]) << c.name << ", screen row " << screen_rows[i];
    }
    std::vector<pc::vga::TextCell> cells = pc::vga::DisplayedCells();
    ASSERT_EQ(cells.size(), 25u * 80);
    EXPECT_EQ(cells[24 * 80 + 5].ch, c.shown[3]) << c.name;
    EXPECT_EQ(cells[24 * 80 + 5].attr, 0x07) << c.name;
  }
  // The split writes went through the register protection of mode 3 and set line compare to 384.
  EXPECT_EQ(CrtcRead(0x11) & 0x80, 0x80);
  Split(true);
  EXPECT_EQ(CrtcRead(0x07) & 0x10, 0x10);
  EXPECT_EQ(CrtcRead(0x09) & 0x40, 0x00);
}

TEST_F(VgaTest, ProtectedCrtcRegistersIgnoreWrites) {
  uint8_t total = CrtcRead(0x00);
  Crtc(0x00, 0x12);
  EXPECT_EQ(CrtcRead(0x00), total);
  Crtc(0x11, CrtcRead(0x11) & 0x7F);
  Crtc(0x00, 0x12);
  EXPECT_EQ(CrtcRead(0x00), 0x12);
}

class TextRenderTest : public VgaTest {
 protected:
  void SetUp() override {
    VgaTest::SetUp();
    // A font of three recognisable glyphs: a full block, and a right-hand bar both inside and outside
    // the line-drawing range whose ninth column copies the eighth.
    uint8_t* font = pc::Ptr(0x2000, 0);
    std::memset(font, 0, 256 * 16);
    std::memset(font + 0xDB * 16, 0xFF, 16);
    std::memset(font + 0xC4 * 16, 0x01, 16);
    std::memset(font + 0x41 * 16, 0x01, 16);
    pc::Regs r;
    r.ax = 0x1110;
    r.bh = 16;
    r.bl = 0;
    r.cx = 256;
    r.dx = 0;
    r.es = 0x2000;
    r.bp = 0;
    pc::Int(0x10, r);
    for (int i = 0; i < 0x4000; ++i) pc::Poke16(0xB800, uint16_t(i * 2), 0x1E20);  // blanks, yellow on blue
  }
  static void Put(int video_row, int col, uint8_t ch, uint8_t attr) {
    pc::Poke16(0xB800, uint16_t((video_row * 80 + col) * 2), uint16_t(attr << 8 | ch));
  }
  const uint32_t yellow = Rgb6(0x3F, 0x3F, 0x15);
  const uint32_t blue = Rgb6(0, 0, 0x2A);
  const uint32_t red = Rgb6(0x3F, 0x15, 0x15);
};

TEST_F(TextRenderTest, CellsAreNineDotsWithTheLineDrawingColumnCopied) {
  Put(0, 0, 0xDB, 0x1E);
  Put(0, 1, 0xC4, 0x1E);
  Put(0, 2, 0x41, 0x1E);
  pc::vga::Frame f;
  pc::vga::Render(f);
  ASSERT_EQ(f.width, 720);
  ASSERT_EQ(f.height, 400);
  for (int x = 0; x < 9; ++x) EXPECT_EQ(Pixel(f, x, 5), yellow) << "full block, x " << x;
  EXPECT_EQ(Pixel(f, 15, 5), blue);
  EXPECT_EQ(Pixel(f, 16, 5), yellow);
  EXPECT_EQ(Pixel(f, 17, 5), yellow) << "C4h repeats its eighth column";
  EXPECT_EQ(Pixel(f, 25, 5), yellow);
  EXPECT_EQ(Pixel(f, 26, 5), blue) << "41h has a blank ninth column";
}

TEST_F(TextRenderTest, SplitScreenShowsOffsetZeroFromTheCompareLine) {
  Put(0, 0, 0xDB, 0x1E);   // the status line
  Put(25, 0, 0xDB, 0x1C);  // the scrolled row above it, in red
  SetScroll(4, 80);
  Split(true);
  pc::vga::Frame f;
  pc::vga::Render(f);
  // Screen row 23 shows video row 24's scan lines 4..15 and then video row 25's first four lines.
  EXPECT_EQ(Pixel(f, 0, 379), blue);
  EXPECT_EQ(Pixel(f, 0, 380), red);
  EXPECT_EQ(Pixel(f, 0, 383), red);
  EXPECT_EQ(Pixel(f, 0, 384), yellow) << "the compare line itself is the status line's first scan line";
  EXPECT_EQ(Pixel(f, 0, 399), yellow);
  EXPECT_EQ(Pixel(f, 9, 384), blue);
}

TEST_F(TextRenderTest, BlinkingCharactersAndTheCursorBlinkWithTheFrames) {
  Put(0, 0, 0xDB, 0x9E);
  pc::Regs r;
  r.ah = 0x01;
  r.cx = 0x0D0E;
  pc::Int(0x10, r);
  r = pc::Regs();
  r.ah = 0x02;
  r.dh = 0;
  r.dl = 5;
  pc::Int(0x10, r);
  pc::vga::Frame f;
  pc::vga::Render(f);
  ASSERT_EQ(pc::vga::FrameCount(), 0u);
  EXPECT_EQ(Pixel(f, 0, 5), yellow);
  EXPECT_EQ(Pixel(f, 45, 12), blue);
  EXPECT_EQ(Pixel(f, 45, 13), yellow) << "cursor on scan lines 13 and 14";
  EXPECT_EQ(Pixel(f, 53, 14), yellow);
  EXPECT_EQ(Pixel(f, 45, 15), blue);
  EXPECT_TRUE(pc::vga::DisplayedCursor().visible);

  for (int i = 0; i < 8; ++i) WaitRetrace();
  pc::vga::Render(f);
  EXPECT_EQ(Pixel(f, 45, 13), blue) << "the cursor is off for frames 8..15";
  EXPECT_FALSE(pc::vga::DisplayedCursor().visible);
  EXPECT_EQ(Pixel(f, 0, 5), yellow) << "characters blink at half the cursor's rate";
  for (int i = 0; i < 8; ++i) WaitRetrace();
  pc::vga::Render(f);
  EXPECT_EQ(Pixel(f, 0, 5), blue) << "a blinking character shows its background for frames 16..31";
  EXPECT_EQ(Pixel(f, 45, 13), yellow);
  for (int i = 0; i < 16; ++i) WaitRetrace();
  pc::vga::Render(f);
  EXPECT_EQ(Pixel(f, 0, 5), yellow);
}

}  // namespace
}  // namespace vga_test
