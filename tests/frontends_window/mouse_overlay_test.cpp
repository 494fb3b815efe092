#include "frontends/window/mouse_overlay.h"

#include <gtest/gtest.h>

#include "pc/core/machine.h"
#include "support/booted_machine.h"

namespace {

using frontends::window::DrawMouseCursor;
using pc::vga::DisplayMode;

class MouseOverlay : public testsupport::BootedMachine {};

TEST_F(MouseOverlay, TextCursorFlipsTheCellsColours) {
  uint32_t blue = pc::vga::TextColour(1), brown = pc::vga::TextColour(6);
  uint32_t white = pc::vga::TextColour(15), grey = pc::vga::TextColour(8);
  ASSERT_NE(blue, brown);
  pc::vga::Frame frame{720, 400, std::vector<uint32_t>(720 * 400, blue)};
  frame.pixels[16 * 720 + 18 + 4] = white;                                   // one foreground dot in cell (2, 1)
  DrawMouseCursor(frame, DisplayMode::kText, {true, 2 * 8 + 5, 1 * 8 + 7});  // anywhere in the cell's 8x8
  EXPECT_EQ(frame.pixels[16 * 720 + 18], brown);
  EXPECT_EQ(frame.pixels[31 * 720 + 26], brown);
  EXPECT_EQ(frame.pixels[16 * 720 + 22], grey);
  EXPECT_EQ(frame.pixels[16 * 720 + 17], blue) << "the cell to the left is untouched";
  EXPECT_EQ(frame.pixels[32 * 720 + 18], blue) << "the cell below is untouched";

  pc::vga::Frame hidden{720, 400, std::vector<uint32_t>(720 * 400, blue)};
  DrawMouseCursor(hidden, DisplayMode::kText, {false, 16, 8});
  EXPECT_EQ(hidden.pixels, std::vector<uint32_t>(720 * 400, blue));
}

TEST_F(MouseOverlay, GraphicsCursorIsAnArrowAtTheHotSpot) {
  pc::vga::Frame frame{320, 200, std::vector<uint32_t>(320 * 200, 0x123456)};
  DrawMouseCursor(frame, DisplayMode::kMode13h, {true, 100, 50});  // 640-wide virtual screen: x halves
  EXPECT_EQ(frame.pixels[50 * 320 + 50], 0x000000u) << "the tip";
  EXPECT_EQ(frame.pixels[55 * 320 + 52], 0xFFFFFFu) << "the body";
  EXPECT_EQ(frame.pixels[50 * 320 + 49], 0x123456u);
  EXPECT_EQ(frame.pixels[50 * 320 + 52], 0x123456u) << "right of the tip shows through";
  // Near the corner the arrow is clipped, not written outside the frame.
  pc::vga::Frame corner{320, 200, std::vector<uint32_t>(320 * 200, 0x123456)};
  DrawMouseCursor(corner, DisplayMode::kMode13h, {true, 638, 199});
  EXPECT_EQ(corner.pixels[199 * 320 + 319], 0x000000u);
}

}  // namespace
