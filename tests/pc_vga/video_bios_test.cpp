// INT 10h: mode sets and the data area, the display combination, the cursor, character output in text
// mode and in mode 13h.
#include <cstring>

#include "pc/chips/vga/fonts/fonts.h"
#include "vga_fixture.h"

namespace vga_test {
namespace {

uint8_t Bda8(uint16_t off) { return pc::Peek8(0x40, off); }
uint16_t Bda16(uint16_t off) { return pc::Peek16(0x40, off); }

TEST_F(VgaTest, PowerOnLeavesModeThreeClearedWithTheCursorHome) {
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kText);
  EXPECT_EQ(Bda8(0x49), 0x03);
  EXPECT_EQ(Bda16(0x50), 0x0000);
  EXPECT_EQ(pc::Peek16(0xB800, 0), 0x0720);
  EXPECT_EQ(pc::Peek16(0xB800, 0x7FFE), 0x0720);
  pc::vga::TextCursor cursor = pc::vga::DisplayedCursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 0);
  EXPECT_EQ(cursor.column, 0);
}

TEST_F(VgaTest, ModeSetFillsTheBiosDataArea) {
  SetMode(0x13);
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kMode13h);
  EXPECT_EQ(Bda8(0x49), 0x13);
  EXPECT_EQ(Bda16(0x4A), 40);
  EXPECT_EQ(Bda16(0x85), 8);
  EXPECT_EQ(Bda16(0x63), 0x3D4);
  EXPECT_TRUE(pc::vga::DisplayedText().empty());

  pc::Poke16(0x40, 0x50, 0x0505);
  SetMode(0x03);
  EXPECT_EQ(Bda8(0x49), 0x03);
  EXPECT_EQ(Bda16(0x4A), 80);
  EXPECT_EQ(Bda16(0x4C), 0x1000);
  EXPECT_EQ(Bda16(0x4E), 0);
  EXPECT_EQ(Bda16(0x50), 0) << "cursor positions reset";
  EXPECT_EQ(Bda16(0x60), 0x0607);
  EXPECT_EQ(Bda8(0x62), 0);
  EXPECT_EQ(Bda16(0x63), 0x3D4);
  EXPECT_EQ(Bda8(0x84), 24);
  EXPECT_EQ(Bda16(0x85), 16);
  EXPECT_EQ(Bda8(0x87) & 0x80, 0);

  pc::Regs r;
  r.ah = 0x0F;
  pc::Int(0x10, r);
  EXPECT_EQ(r.al, 0x03);
  EXPECT_EQ(r.ah, 80);
  EXPECT_EQ(r.bh, 0);
}

TEST_F(VgaTest, ModeSetClearsTheScreenUnlessAskedNotTo) {
  pc::Poke16(0xB800, 0, 0x4E5A);
  SetMode(0x83);
  EXPECT_EQ(pc::Peek16(0xB800, 0), 0x4E5A);
  EXPECT_EQ(Bda8(0x87) & 0x80, 0x80);
  pc::Regs r;
  r.ah = 0x0F;
  pc::Int(0x10, r);
  EXPECT_EQ(r.al, 0x83);
  SetMode(0x03);
  EXPECT_EQ(pc::Peek16(0xB800, 0), 0x0720);
  pc::Poke8(0xA000, 100, 9);
  SetMode(0x13);
  EXPECT_EQ(pc::Peek8(0xA000, 100), 0);
}

TEST_F(VgaTest, ModeSetsLoadTheDefaultPalettes) {
  // Text: the EGA colours in the DAC, reached through the attribute palette (brown is colour 6).
  EXPECT_EQ(pc::vga::TextColour(0), Rgb6(0, 0, 0));
  EXPECT_EQ(pc::vga::TextColour(6), Rgb6(0x2A, 0x15, 0));
  EXPECT_EQ(pc::vga::TextColour(9), Rgb6(0x15, 0x15, 0x3F));
  EXPECT_EQ(pc::vga::TextColour(15), Rgb6(0x3F, 0x3F, 0x3F));

  SetMode(0x13);
  struct Entry {
    uint8_t index, r, g, b;
  };
  // clang-format off
  const Entry expected[] = {
      {6, 0x2A, 0x15, 0x00},  {15, 0x3F, 0x3F, 0x3F}, {16, 0, 0, 0},          {23, 0x18, 0x18, 0x18},
      {31, 0x3F, 0x3F, 0x3F}, {32, 0x00, 0x00, 0x3F}, {36, 0x3F, 0x00, 0x3F}, {40, 0x3F, 0x00, 0x00},
      {44, 0x3F, 0x3F, 0x00}, {48, 0x00, 0x3F, 0x00}, {52, 0x00, 0x3F, 0x3F}, {55, 0x00, 0x10, 0x3F},
      {56, 0x1F, 0x1F, 0x3F}, {80, 0x2D, 0x2D, 0x3F}, {104, 0x00, 0x00, 0x1C}, {176, 0x00, 0x00, 0x10},
      {247, 0x0B, 0x0C, 0x10}, {248, 0, 0, 0},        {255, 0, 0, 0}};
  // clang-format on
  for (const Entry& e : expected) {
    pc::Out8(0x3C7, e.index);
    EXPECT_EQ(pc::In8(0x3C9), e.r) << "entry " << int(e.index);
    EXPECT_EQ(pc::In8(0x3C9), e.g) << "entry " << int(e.index);
    EXPECT_EQ(pc::In8(0x3C9), e.b) << "entry " << int(e.index);
  }
}

TEST_F(VgaTest, ModeThirteenShowsTheChainedPageAtNativeSize) {
  SetMode(0x13);
  pc::Poke8(0xA000, 5 * 320 + 10, 4);
  pc::Poke8(0xA000, 199 * 320 + 319, 15);
  // The mode's palette is caught when the beam starts the next frame, which the second retrace ends.
  WaitRetrace();
  WaitRetrace();
  pc::vga::Frame f;
  pc::vga::Render(f);
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 200);
  EXPECT_EQ(Pixel(f, 10, 5), Rgb6(0x2A, 0, 0));
  EXPECT_EQ(Pixel(f, 11, 5), 0u);
  EXPECT_EQ(Pixel(f, 319, 199), 0xFFFFFFu);
}

struct CombinationCase {
  pc::Adapter adapter;
  bool supported;
  uint8_t display_code;
};

TEST_F(VgaTest, DisplayCombinationPerAdapter) {
  const CombinationCase cases[] = {
      {pc::Adapter::kVga, true, 0x08}, {pc::Adapter::kVgaMono, true, 0x07}, {pc::Adapter::kEga, false, 0}};
  for (const CombinationCase& c : cases) {
    pc::MachineConfig config;
    config.video = c.adapter;
    Boot(config);
    pc::Regs r;
    r.ax = 0x1A00;
    r.bx = 0xFFFF;
    pc::Int(0x10, r);
    if (c.supported) {
      EXPECT_EQ(r.al, 0x1A) << int(c.adapter);
      EXPECT_EQ(r.bl, c.display_code) << int(c.adapter);
    } else {
      EXPECT_NE(r.al, 0x1A) << "an EGA has no display combination function";
    }
  }
}

TEST_F(VgaTest, CursorParkedOnRowTwoHundredIsOffScreen) {
  pc::Regs r;
  r.ah = 0x02;
  r.bh = 0;
  r.dh = 12;
  r.dl = 40;
  pc::Int(0x10, r);
  pc::vga::TextCursor cursor = pc::vga::DisplayedCursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 12);
  EXPECT_EQ(cursor.column, 40);

  r.dh = 200;
  r.dl = 0;
  pc::Int(0x10, r);
  EXPECT_EQ(CrtcRead(0x0E) << 8 | CrtcRead(0x0F), 16000);
  EXPECT_FALSE(pc::vga::DisplayedCursor().visible);
  r = pc::Regs();
  r.ah = 0x03;
  pc::Int(0x10, r);
  EXPECT_EQ(r.dh, 200);
  EXPECT_EQ(r.dl, 0);
}

TEST_F(VgaTest, CursorShapeHidesAndShows) {
  pc::Regs r;
  r.ah = 0x01;
  r.cx = 0x2000;
  pc::Int(0x10, r);
  EXPECT_FALSE(pc::vga::DisplayedCursor().visible);
  r.cx = 0x0D0E;
  pc::Int(0x10, r);
  EXPECT_EQ(CrtcRead(0x0A), 0x0D);
  EXPECT_EQ(CrtcRead(0x0B), 0x0E);
  EXPECT_TRUE(pc::vga::DisplayedCursor().visible);
  r.cx = 0x0607;  // an 8-line shape, scaled to the 16-line cell
  pc::Int(0x10, r);
  EXPECT_EQ(CrtcRead(0x0A), 0x0D);
  EXPECT_EQ(CrtcRead(0x0B), 0x0E);
  EXPECT_EQ(Bda16(0x60), 0x0607);
}

TEST_F(VgaTest, TeletypeInTextModeWrapsAndScrolls) {
  pc::Regs r;
  r.ah = 0x02;
  r.dh = 24;
  r.dl = 78;
  pc::Int(0x10, r);
  pc::Poke16(0xB800, uint16_t(2 * 160), 0x1F41);  // 'A' on row 2
  for (uint8_t ch :
       {uint8_t('x'), uint8_t('y'), uint8_t('z'), uint8_t('\r'), uint8_t('\n'), uint8_t('w'), uint8_t(8), uint8_t(7)}) {
    r = pc::Regs();
    r.ah = 0x0E;
    r.al = ch;
    pc::Int(0x10, r);
  }
  std::vector<std::string> rows = pc::vga::DisplayedText();
  EXPECT_EQ(rows[0].substr(0, 1), "A") << "two scrolls moved row 2 to the top";
  EXPECT_EQ(rows[22].substr(78, 2), "xy");
  EXPECT_EQ(rows[23].substr(0, 1), "z");
  EXPECT_EQ(rows[24].substr(0, 2), "w ");
  r = pc::Regs();
  r.ah = 0x03;
  pc::Int(0x10, r);
  EXPECT_EQ(r.dh, 24);
  EXPECT_EQ(r.dl, 0) << "backspace went back over the w, the bell moved nothing";

  r = pc::Regs();
  r.ah = 0x08;
  pc::Int(0x10, r);
  EXPECT_EQ(r.al, 'w');
  EXPECT_EQ(r.ah, 0x07);
}

TEST_F(VgaTest, WriteCharacterInTextModeLeavesTheCursor) {
  pc::Regs r;
  r.ah = 0x02;
  r.dh = 3;
  r.dl = 79;
  pc::Int(0x10, r);
  r = pc::Regs();
  r.ax = 0x09B1;
  r.bl = 0x4F;
  r.cx = 3;
  pc::Int(0x10, r);
  EXPECT_EQ(pc::Peek16(0xB800, uint16_t((3 * 80 + 79) * 2)), 0x4FB1);
  EXPECT_EQ(pc::Peek16(0xB800, uint16_t((4 * 80 + 1) * 2)), 0x4FB1) << "the run continues on the next row";
  EXPECT_EQ(pc::Peek16(0xB800, uint16_t((4 * 80 + 2) * 2)), 0x0720);
  r = pc::Regs();
  r.ah = 0x03;
  pc::Int(0x10, r);
  EXPECT_EQ(r.dx, 0x034F);
}

class GraphicsTextTest : public VgaTest {
 protected:
  void SetUp() override {
    VgaTest::SetUp();
    SetMode(0x13);
  }
  static void Locate(int row, int col) {
    pc::Regs r;
    r.ah = 0x02;
    r.dh = uint8_t(row);
    r.dl = uint8_t(col);
    pc::Int(0x10, r);
  }
  static void WriteChar(uint8_t ch, uint8_t colour, uint16_t count) {
    pc::Regs r;
    r.ah = 0x09;
    r.al = ch;
    r.bl = colour;
    r.cx = count;
    pc::Int(0x10, r);
  }
  // The cell's pixels against a glyph: colour where a bit is set, 0 elsewhere.
  static void ExpectGlyph(int col, int row, const uint8_t* glyph, uint8_t colour) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        uint8_t want = (glyph[y] & (0x80 >> x)) ? colour : 0;
        ASSERT_EQ(pc::Peek8(0xA000, uint16_t((row * 8 + y) * 320 + col * 8 + x)), want)
            << "cell " << col << "," << row << " pixel " << x << "," << y;
      }
    }
  }
};

TEST_F(GraphicsTextTest, WriteCharacterDrawsTheRomGlyphInColourBl) {
  // Give 'A' a known shape in the BIOS's own 8x8 table (found through the font information call).
  pc::Regs info;
  info.ax = 0x1130;
  info.bh = 0x03;
  pc::Int(0x10, info);
  EXPECT_EQ(info.cx, 8);
  EXPECT_EQ(info.dl, 24);
  uint8_t* table = pc::Ptr(info.es, info.bp);
  const uint8_t shape[8] = {0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0x81, 0x00};
  std::memcpy(table + 'A' * 8, shape, 8);

  std::memset(pc::Ptr(0xA000, 0), 0x55, 64000);  // the background of a cell is cleared to 0
  Locate(1, 2);
  WriteChar('A', 31, 2);
  ExpectGlyph(2, 1, shape, 31);
  ExpectGlyph(3, 1, shape, 31);
  EXPECT_EQ(pc::Peek8(0xA000, 8 * 320 + 4 * 8), 0x55) << "two cells, no more";
  pc::Regs r;
  r.ah = 0x03;
  pc::Int(0x10, r);
  EXPECT_EQ(r.dx, 0x0102) << "09h leaves the cursor";
  r = pc::Regs();
  r.ah = 0x08;
  pc::Int(0x10, r);
  EXPECT_EQ(r.al, 'A') << "the cell reads back by its pattern";
}

TEST_F(GraphicsTextTest, TeletypeWritesTheShippedFontAcrossTheFortyColumns) {
  std::memset(pc::Ptr(0xA000, 0), 0x55, 64000);
  Locate(24, 39);
  for (uint8_t ch : {uint8_t('B'), uint8_t('C')}) {
    pc::Regs r;
    r.ah = 0x0E;
    r.al = ch;
    r.bl = 112;
    pc::Int(0x10, r);
  }
  const uint8_t* rom = pc::fonts::Font8x8();
  // 'B' went into the last cell, the screen scrolled up a line of cells, 'C' starts the new bottom line.
  ExpectGlyph(39, 23, rom + 'B' * 8, 112);
  ExpectGlyph(0, 24, rom + 'C' * 8, 112);
  EXPECT_EQ(pc::Peek8(0xA000, 23 * 8 * 320 + 5 * 8), 0x55) << "the old bottom line moved up";
  EXPECT_EQ(pc::Peek8(0xA000, 24 * 8 * 320 + 5 * 8), 0) << "the new bottom line is cleared";
  pc::Regs r;
  r.ah = 0x03;
  pc::Int(0x10, r);
  EXPECT_EQ(r.dx, 0x1801);
}

TEST_F(VgaTest, UserFontLoadReachesTheCharacterGenerator) {
  uint8_t* font = pc::Ptr(0x3000, 0);
  for (int i = 0; i < 16; ++i) font[i] = uint8_t(i % 2 ? 0xF0 : 0x0F);
  pc::Regs r;
  r.ax = 0x1110;
  r.bh = 16;
  r.bl = 0;
  r.cx = 1;
  r.dx = 'M';
  r.es = 0x3000;
  r.bp = 0;
  pc::Int(0x10, r);
  pc::Poke16(0xB800, 0, 0x0F00 | 'M');
  pc::vga::Frame f;
  pc::vga::Render(f);
  EXPECT_EQ(Pixel(f, 0, 0), 0u);
  EXPECT_EQ(Pixel(f, 4, 0), 0xFFFFFFu);
  EXPECT_EQ(Pixel(f, 0, 1), 0xFFFFFFu);
  EXPECT_EQ(Pixel(f, 4, 1), 0u);
  EXPECT_EQ(Bda16(0x85), 16);
  EXPECT_EQ(Bda8(0x84), 24);
}

}  // namespace
}  // namespace vga_test
