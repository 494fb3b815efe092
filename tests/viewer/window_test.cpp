// The 200-row window: scan-line steps inside it leave video memory alone, a step across its edge
// reloads it from the stage, a long jump lands on the right window.
#include <vector>

#include "program/services/scroll.h"
#include "viewer_fixture.h"

namespace {

using viewertest::ViewerMachine;

std::vector<uint8_t> VideoSnapshot() {
  const uint8_t* p = pc::Ptr(pc::kTextVideoSeg, 0);
  return std::vector<uint8_t>(p, p + 32768);
}

class Window : public ViewerMachine {
 protected:
  static std::string BufferRow(int r) {
    std::string s;
    for (int c = 0; c < 7; ++c) s += char(pc::Ptr(WorkBuffer)[r * 160 + 2 * c]);
    return s;
  }
  void SetUp() override {
    ViewerMachine::SetUp();
    size_ = StageNumbered(1000);
  }
  uint32_t size_ = 0;
  int32_t window_row_ = 0;
};

TEST_F(Window, ScanLineStepsInsideTheWindowOnlyMoveTheDisplayStart) {
  ScrollTo(WorkBuffer, 0, 0, size_, window_row_);
  std::vector<uint8_t> before = VideoSnapshot();
  struct Step {
    int32_t row;
    uint16_t scan;
  };
  for (Step s : {Step{0, 1}, Step{0, 15}, Step{1, 0}, Step{40, 7}, Step{99, 15}}) {
    ScrollTo(WorkBuffer, s.scan, s.row * 80, size_, window_row_);
    EXPECT_EQ(window_row_, 0);
    EXPECT_EQ(StartAddress(), uint16_t(s.row * 80 + 80)) << s.row;
    EXPECT_EQ(Crtc(0x08), s.scan) << s.row;
    EXPECT_EQ(TopRowShown(), "Row " + std::to_string(s.row));
  }
  EXPECT_TRUE(VideoSnapshot() == before) << "a step inside the window wrote to video memory";
}

TEST_F(Window, AStepAcrossTheEdgeReloadsFromTheStageAndKeepsTheSameRowOnScreen) {
  ScrollTo(WorkBuffer, 15, 99 * 80, size_, window_row_);
  ASSERT_EQ(VideoRow(101), "Row 100");
  std::vector<uint8_t> before = VideoSnapshot();
  ScrollTo(WorkBuffer, 0, 100 * 80, size_, window_row_);
  EXPECT_EQ(window_row_, 100);
  EXPECT_EQ(TopRowShown(), "Row 100");
  EXPECT_EQ(StartAddress(), 80);
  // The rows that were the second half are now the first; the second half is new from the stage.
  std::vector<uint8_t> after = VideoSnapshot();
  EXPECT_TRUE(std::equal(after.begin() + 160, after.begin() + 16160, before.begin() + 16160));
  EXPECT_EQ(VideoRow(101), "Row 200");
  EXPECT_EQ(VideoRow(200), "Row 299");
  EXPECT_EQ(VideoRow(201), "") << "the zero row below the window";
  // The buffer holds the window's 200 rows in order, for the search.
  EXPECT_EQ(BufferRow(0), "Row 100");
  EXPECT_EQ(BufferRow(199), "Row 299");

  ScrollTo(WorkBuffer, 15, 99 * 80, size_, window_row_);
  EXPECT_EQ(window_row_, 0);
  EXPECT_EQ(TopRowShown(), "Row 99");
  EXPECT_EQ(VideoRow(1), "Row 0");
  EXPECT_EQ(VideoRow(200), "Row 199");
}

TEST_F(Window, JumpsLandOnTheHundredAtOrBelowTheRow) {
  struct Case {
    int32_t row, window;
  };
  for (Case c : {Case{750, 700}, Case{976, 900}, Case{250, 200}, Case{5, 0}}) {
    ScrollTo(WorkBuffer, 0, c.row * 80, size_, window_row_);
    EXPECT_EQ(window_row_, c.window) << c.row;
    EXPECT_EQ(TopRowShown(), "Row " + std::to_string(c.row));
    EXPECT_EQ(VideoRow(1), "Row " + std::to_string(c.window));
  }
  // LoadWindow moves the window the same way and leaves the CRT controller alone.
  uint16_t start = StartAddress();
  LoadWindow(WorkBuffer, 480 * 80, size_, window_row_);
  EXPECT_EQ(window_row_, 400);
  EXPECT_EQ(StartAddress(), start);
  EXPECT_EQ(VideoRow(1), "Row 400");
}

TEST_F(Window, SplitScreenRegisters) {
  SplitOn();
  EXPECT_EQ(Crtc(0x18), 0x80);
  EXPECT_TRUE(Crtc(0x07) & 0x10);
  EXPECT_FALSE(Crtc(0x09) & 0x40);
  ResetScroll();
  EXPECT_EQ(Crtc(0x18), 0xFF);
  EXPECT_TRUE(Crtc(0x09) & 0x40);
  EXPECT_EQ(StartAddress(), 0);
  EXPECT_EQ(Crtc(0x08), 0);
}

}  // namespace
