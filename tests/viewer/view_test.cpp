// ViewArticle driven by keys at virtual times, the way a reader drives it.
#include <cstdlib>
#include <string>

#include "program/viewer/motion.h"
#include "viewer_fixture.h"

namespace {

using viewertest::ViewerMachine;

class View : public ViewerMachine {
 protected:
  // Percentage digits are not drawn; the marker's middle cell tells the position.
  static int MarkerCell() {
    for (int c = 2; c <= 52; ++c)
      if (pc::Peek8(pc::kTextVideoSeg, uint16_t(2 * c)) == 'o') return c;
    return -1;
  }
  void Sample(uint64_t ms, std::string& top, int* marker = nullptr) {
    At(ms, [&top, marker] {
      top = TopRowShown();
      if (marker) *marker = MarkerCell();
    });
  }
  void View1000(uint16_t trigger = 0) {
    uint32_t size = StageNumbered(1000);
    ViewArticle(WorkBuffer, size, nullptr, trigger);
  }
};

constexpr uint64_t kFaded = 2500;  // the fade in is over

TEST_F(View, OpensAtTheTopWithTheStatusLineOnTheSplitAndLeavesOnEsc) {
  std::string top;
  int marker = 0;
  uint8_t split = 0;
  Sample(kFaded, top, &marker);
  At(kFaded, [&] { split = Crtc(0x18); });
  PressAt(kFaded + 100, "Esc");
  View1000();
  EXPECT_EQ(top, "Row 0");
  EXPECT_EQ(marker, 2);
  EXPECT_EQ(split, 0x80) << "the status line on the split screen";
  EXPECT_EQ(StartAddress(), 0) << "the CRT controller reset on the way out";
  EXPECT_EQ(Crtc(0x18), 0xFF);
  EXPECT_EQ(FadeLevel, 2);
}

TEST_F(View, PageDownMovesTwentyThreeRowsAndCtrlEndJumpsToTheLastPage) {
  std::string after_page, after_end, after_home;
  int end_marker = 0;
  PressAt(kFaded, "PgDn");
  Sample(kFaded + 2000, after_page);
  PressAt(kFaded + 2100, "End", 30, {"LCtrl"});
  Sample(kFaded + 4000, after_end, &end_marker);
  PressAt(kFaded + 4100, "Home", 30, {"LCtrl"});
  Sample(kFaded + 6000, after_home);
  PressAt(kFaded + 6100, "Enter");
  View1000();
  EXPECT_EQ(after_page, "Row 23");
  EXPECT_EQ(after_end, "Row 976");
  EXPECT_EQ(end_marker, 52);
  EXPECT_EQ(after_home, "Row 0");
}

TEST_F(View, HeldArrowMovesByScanLinesAndBothDirectionsTogetherStandStill) {
  std::string after_down, after_both;
  uint8_t preset = 0;
  At(kFaded, [] { pc::keyboard::Down(viewertest::KeyNamed("Down")); });
  At(kFaded + 400, [&] { preset = Crtc(0x08); });
  At(kFaded + 1500, [] { pc::keyboard::Up(viewertest::KeyNamed("Down")); });
  Sample(kFaded + 1600, after_down);
  At(kFaded + 1700, [] {
    pc::keyboard::Down(viewertest::KeyNamed("Up"));
    pc::keyboard::Down(viewertest::KeyNamed("Down"));
  });
  At(kFaded + 2700, [] {
    pc::keyboard::Up(viewertest::KeyNamed("Up"));
    pc::keyboard::Up(viewertest::KeyNamed("Down"));
  });
  Sample(kFaded + 2800, after_both);
  PressAt(kFaded + 3000, "Esc");
  View1000();
  EXPECT_NE(preset, 0) << "scrolled by scan lines, not by rows";
  EXPECT_NE(after_down, "Row 0");
  EXPECT_EQ(after_both, after_down);
}

TEST_F(View, TriggerRowFiresOnceOnAStepDownAndNeverOnAJump) {
  TriggerPlays = 0;
  PressAt(kFaded, "PgDn");
  PressAt(kFaded + 2000, "PgUp");
  PressAt(kFaded + 4000, "PgDn");
  PressAt(kFaded + 6000, "Esc");
  View1000(5);
  EXPECT_EQ(TriggerPlays, 1u);

  TriggerPlays = 0;
  PressAt(kFaded, "End", 30, {"LCtrl"});
  PressAt(kFaded + 2000, "Esc");
  View1000(300);
  EXPECT_EQ(TriggerPlays, 0u);
}

TEST_F(View, ShortArticleStandsAtOneHundredPerCentAndDoesNotMove) {
  std::string top;
  int marker = 0;
  PressAt(kFaded, "PgDn");
  PressAt(kFaded + 1000, "End");
  Sample(kFaded + 2000, top, &marker);
  PressAt(kFaded + 2100, "Esc");
  uint32_t size = StageNumbered(20);
  ViewArticle(WorkBuffer, size, nullptr, 0);
  EXPECT_EQ(top, "Row 0");
  EXPECT_EQ(marker, 52);
}

TEST_F(View, LockedOptionsHideF1AndAClickStillLeaves) {
  OptionsLocked = true;
  std::string tail;
  At(kFaded, [&] {
    for (int c = 54; c < 80; ++c) tail += char(pc::Peek8(pc::kTextVideoSeg, uint16_t(2 * c)));
  });
  At(kFaded + 100, [] { RightPress = true; });
  At(kFaded + 300, [] { LeftPress = true; });
  View1000();
  EXPECT_EQ(tail, std::string("  ") + std::string(12, '\0') + " [S]=Search ");
  EXPECT_EQ(FadeLevel, 2) << "left through the exit";
}

}  // namespace

namespace {

TEST_F(View, MouseMotionMovesOneScanLinePerCountAndKeepsAtMostSixteenInHand) {
  std::string top;
  uint8_t preset = 0;
  At(kFaded, [] { MouseMotionY = 40; });
  At(kFaded + 1500, [&] {
    top = TopRowShown();
    preset = Crtc(0x08);
  });
  PressAt(kFaded + 1600, "Esc");
  View1000();
  EXPECT_EQ(top, "Row 1");
  EXPECT_EQ(preset, 1) << "17 scan lines: one at 40, then sixteen counted down";
  EXPECT_EQ(MouseMotionY, 0);
}

}  // namespace

namespace {

// The number in "Row N" at video row v, or -1.
int RowNumberAt(int v) {
  std::string s = ViewerMachine::VideoRowText(v);
  if (s.rfind("Row ", 0) != 0) return -1;
  return std::stoi(s.substr(4));
}

TEST_F(View, EveryFrameWhileScrollingAcrossWindowEdgesShowsConsecutiveRows) {
  int frames = 0, torn = 0, jumps = 0;
  int highest = 0, previous = 0;
  pc::host::SetRetraceHook([&] {
    int top = StartAddress() / 80;
    ++frames;
    // The top row may be down to its last scan line; the 23 rows below it must follow on, and from one
    // frame to the next the text moves by less than a row or two.
    for (int k = 1; k < 23; ++k)
      if (RowNumberAt(top + k + 1) != RowNumberAt(top + k) + 1) {
        ++torn;
        break;
      }
    int second = RowNumberAt(top + 1);
    if (std::abs(second - previous) > 2) ++jumps;
    previous = second;
    highest = std::max(highest, second);
  });
  for (int i = 0; i < 10; ++i) PressAt(kFaded + 1000 * i, "PgDn");
  for (int i = 0; i < 10; ++i) PressAt(kFaded + 10000 + 1000 * i, "PgUp");
  PressAt(kFaded + 20500, "Esc");
  View1000();
  pc::host::SetRetraceHook(nullptr);
  EXPECT_GT(highest, 200) << "the run crossed two window edges";
  EXPECT_GT(frames, 500);
  EXPECT_EQ(torn, 0) << "frames that showed rows out of order";
  EXPECT_EQ(jumps, 0) << "frames that showed another part of the article than the one before";
}

}  // namespace

namespace {

TEST_F(View, ShiftDoublesTheStepAndDropsTheWait) {
  int plain = 0, shifted = 0;
  auto scan_lines = [] { return (StartAddress() / 80 - 1) * 16 + Crtc(0x08); };
  int start = 0;
  At(kFaded, [] { pc::keyboard::Down(viewertest::KeyNamed("Down")); });
  At(kFaded + 500, [&] {
    pc::keyboard::Up(viewertest::KeyNamed("Down"));
    plain = scan_lines();
  });
  At(kFaded + 700, [&] {
    start = scan_lines();
    pc::keyboard::Down(viewertest::KeyNamed("LShift"));
    pc::keyboard::Down(viewertest::KeyNamed("Down"));
  });
  At(kFaded + 1200, [&] {
    pc::keyboard::Up(viewertest::KeyNamed("Down"));
    pc::keyboard::Up(viewertest::KeyNamed("LShift"));
    shifted = scan_lines() - start;
  });
  PressAt(kFaded + 1500, "Esc");
  View1000();
  EXPECT_GT(plain, 10);
  EXPECT_GT(shifted, 2 * plain) << "plain " << plain << ", with Shift " << shifted;
}

// The waits set the held keys' speeds: a pass of the loop is the scroll's 32 blanking intervals plus,
// without Shift, 64 more. A frame of 449 lines (800 dots at 25.175 MHz) holds 401 blanking intervals,
// one a shown line and the vertical one; everything else in a pass costs microseconds, as it did.
TEST_F(View, HeldArrowsScrollAtTheSpeedsTheirWaitsGive) {
  constexpr double kIntervalMs = 449.0 / 401.0 * 800.0 / 25175.0;
  struct Hold {
    bool shift;
    int intervals_per_pass;
    int passes_per_row;
  };
  const Hold holds[] = {{false, 96, 16}, {true, 32, 8}};
  auto scan_line = [] { return std::atoi(TopRowShown().c_str() + 4) * 16 + Crtc(0x08); };
  double ms_per_row[2] = {};
  int from[2] = {};
  constexpr uint64_t kHoldMs = 1500, kSettleMs = 200;
  uint64_t at = kFaded;
  for (int i = 0; i < 2; ++i) {
    bool shift = holds[i].shift;
    At(at, [shift] {
      if (shift) pc::keyboard::Down(viewertest::KeyNamed("LShift"));
      pc::keyboard::Down(viewertest::KeyNamed("Down"));
    });
    At(at + kSettleMs, [&from, i, scan_line] { from[i] = scan_line(); });
    At(at + kHoldMs, [&, i, shift] {
      ms_per_row[i] = double(kHoldMs - kSettleMs) * 16 / (scan_line() - from[i]);
      pc::keyboard::Up(viewertest::KeyNamed("Down"));
      if (shift) pc::keyboard::Up(viewertest::KeyNamed("LShift"));
    });
    at += kHoldMs + 300;
  }
  PressAt(at, "Esc");
  uint32_t size = StageNumbered(2000);
  ViewArticle(WorkBuffer, size, nullptr, 0);
  for (int i = 0; i < 2; ++i) {
    double waits_ms = holds[i].intervals_per_pass * holds[i].passes_per_row * kIntervalMs;
    EXPECT_NEAR(ms_per_row[i], waits_ms, waits_ms * 0.02) << (holds[i].shift ? "with Shift" : "plain");
  }
}

}  // namespace
