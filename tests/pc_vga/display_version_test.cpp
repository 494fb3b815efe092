// A front end draws again only when the card's picture changed: every kind of change moves the display
// version, nothing else does, and the rows it names are the rows whose pixels changed.
#include <functional>

#include "vga_fixture.h"

namespace vga_test {
namespace {

class DisplayVersionTest : public VgaTest {
 protected:
  void SetUp() override {
    VgaTest::SetUp();
    HideTextCursor();
    Settle();
  }
  static void HideTextCursor() { Crtc(0x0A, 0x20); }
  // Past any pending DAC catch, then one look so that the next one compares with now.
  static void Settle() {
    pc::PassTime(pc::TicksFromMs(40));
    pc::vga::DisplayVersion();
  }
  static bool Changed(const std::function<void()>& change) {
    uint64_t before = pc::vga::DisplayVersion();
    change();
    pc::PassTime(pc::TicksFromMs(20));  // a DAC write shows from the next frame on
    return pc::vga::DisplayVersion() != before;
  }
};

TEST_F(DisplayVersionTest, EachKindOfChangeMovesItAndNothingElseDoes) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a text cell", [] { pc::Poke8(pc::kTextVideoSeg, 2 * 81, 'X'); }},
      {"a cell's colour", [] { pc::Poke8(pc::kTextVideoSeg, 2 * 81 + 1, 0x1E); }},
      {"the start address", [] { Crtc(0x0D, 80); }},
      {"the preset row scan", [] { Crtc(0x08, 3); }},
      {"the split screen", [] { Crtc(0x18, 100); }},
      {"a DAC entry", [] { SetDac(7, 63, 0, 0); }},
      {"the text cursor switched on", [] { Crtc(0x0A, 0x0D); }},
      {"the font",
       [] {
         uint8_t glyph[16] = {0xFF};
         pc::Regs r;
         r.ax = 0x1110;
         r.bx = 0x1000;
         r.cx = 1;
         r.dx = 'A';
         r.es = 0x9000;
         r.bp = 0;
         for (int i = 0; i < 16; ++i) pc::Poke8(0x9000, uint16_t(i), glyph[i]);
         pc::Int(0x10, r);
       }},
      {"the mode", [] { SetMode(0x13); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(Changed(c.change));
    EXPECT_FALSE(Changed([] {})) << "time alone changes nothing once the change was seen";
  }
  // What lies in text memory beyond the screen is not shown.
  SetMode(0x03);
  HideTextCursor();
  Settle();
  EXPECT_FALSE(Changed([] { pc::Poke8(pc::kTextVideoSeg, 0x7000, 'Q'); }));
  // A colour no text attribute reaches (a program cycling colours for a picture to come).
  EXPECT_FALSE(Changed([] { SetDac(200, 63, 63, 0); }));
  // The same byte written again is no change.
  uint8_t ch = pc::Peek8(pc::kTextVideoSeg, 0);
  EXPECT_FALSE(Changed([ch] { pc::Poke8(pc::kTextVideoSeg, 0, ch); }));
}

TEST_F(DisplayVersionTest, GraphicsMemoryAndPlanesCountInTheirModes) {
  SetMode(0x13);
  Settle();
  EXPECT_TRUE(Changed([] { pc::Poke8(pc::kGraphicsVideoSeg, 320 * 100 + 5, 9); }));
  EXPECT_FALSE(Changed([] {}));
  // Unchained: a write through the map mask lands in a plane the display scans.
  pc::Out8(0x3C4, 4);
  pc::Out8(0x3C4 + 1, 0x06);
  pc::Out8(0x3C4, 2);
  pc::Out8(0x3C4 + 1, 0x04);
  Settle();
  EXPECT_TRUE(Changed([] { pc::Poke8(pc::kGraphicsVideoSeg, 80 * 50 + 3, 0x21); }));
  EXPECT_FALSE(Changed([] {}));
}

TEST_F(DisplayVersionTest, ABlinkingCursorOrCharacterMovesItWithItsPhase) {
  Crtc(0x0A, 0x0D);  // the cursor on, at the top-left cell
  Settle();
  int changes = 0;
  for (int frame = 0; frame < 32; ++frame)
    changes += Changed([] {}) ? 1 : 0;  // 20 ms steps: 640 ms, about five phases of 114 ms
  EXPECT_GE(changes, 4) << "the cursor blinks every 8 frames";
  HideTextCursor();
  Settle();
  pc::Poke8(pc::kTextVideoSeg, 1, 0x87);  // a blinking attribute on screen
  Settle();
  changes = 0;
  for (int frame = 0; frame < 48; ++frame) changes += Changed([] {}) ? 1 : 0;
  EXPECT_GE(changes, 2) << "blinking characters change every 16 frames";
  EXPECT_LE(changes, 6);
}

TEST_F(DisplayVersionTest, TheChangedRowsAreTheRowsWhosePixelsChanged) {
  pc::vga::Frame before, after;
  pc::vga::Render(before);
  pc::vga::DisplayVersion();
  pc::Poke8(pc::kTextVideoSeg, 2 * (80 * 3 + 7), 'W');
  pc::Poke8(pc::kTextVideoSeg, 2 * (80 * 20 + 1), 'M');
  pc::vga::DisplayVersion();
  pc::vga::Render(after);
  for (int y = 0; y < after.height; ++y) {
    bool differs = false;
    for (int x = 0; x < after.width && !differs; ++x) differs = Pixel(after, x, y) != Pixel(before, x, y);
    bool named = false;
    for (const pc::vga::FrameRows& band : pc::vga::ChangedRows()) named = named || (y >= band.first && y <= band.last);
    if (differs) {
      EXPECT_TRUE(named) << "scan line " << y << " changed unnamed";
    }
  }
  ASSERT_EQ(pc::vga::ChangedRows().size(), 2u);
  EXPECT_EQ(pc::vga::ChangedRows()[0].first, 48);
  EXPECT_EQ(pc::vga::ChangedRows()[0].last, 63);
  EXPECT_EQ(pc::vga::ChangedRows()[1].first, 320);
  EXPECT_EQ(pc::vga::ChangedRows()[1].last, 335);

  // Building just those rows over the old frame gives the new frame.
  for (const pc::vga::FrameRows& band : pc::vga::ChangedRows()) pc::vga::RenderLines(before, band.first, band.last);
  EXPECT_EQ(before.pixels, after.pixels);
}

}  // namespace
}  // namespace vga_test
