#include <gtest/gtest.h>

#include <vector>

#include "program/display/display.h"
#include "pc/core/clock.h"
#include "pc/host/host.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/ports.h"
#include "pc/chips/vga/vga.h"
#include "support/booted_machine.h"

namespace {

void BootWith(std::string_view options) { testsupport::BootMachine(options); }

bool VgaReady() { return pc::In8(0x3DA) != 0xFF; }

// The calls the video services make, against a recording video BIOS.
TEST(VideoBiosCalls, ModesAndCursor) {
  BootWith("");
  std::vector<pc::Regs> calls;
  pc::SetVector(0x10, [&](pc::Regs& r) { calls.push_back(r); });
  SetGraphicsMode();
  SetTextMode();
  ShowCursor();
  HideCursor();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].ax, 0x0013);
  EXPECT_EQ(calls[1].ax, 0x0003);
  EXPECT_EQ(calls[2].ax, 0x0103);
  EXPECT_EQ(calls[2].cx, 0x0D0E);
  EXPECT_EQ(calls[3].ax, 0x0103);
  EXPECT_EQ(calls[3].cx, 0x2000);
  pc::Shutdown();
}

TEST(VideoBiosCalls, VgaPresentAnswers) {
  BootWith("");
  struct Answer {
    uint8_t al, bl;
    bool vga;
  };
  // clang-format off
  const Answer answers[] = {
      {0x1A, 8, true}, {0x1A, 7, true}, {0x1A, 4, false},  // EGA colour display
      {0x1A, 2, false}, {0x1A, 0, false}, {0x00, 8, false},  // function unsupported
      {0x12, 8, false},
  };
  // clang-format on
  for (const Answer& a : answers) {
    uint16_t asked = 0;
    pc::SetVector(0x10, [&](pc::Regs& r) {
      asked = r.ax;
      r.al = a.al;
      r.bl = a.bl;
    });
    EXPECT_EQ(VgaPresent(), a.vga) << "AL " << int(a.al) << " BL " << int(a.bl);
    EXPECT_EQ(asked, 0x1A00);
  }
  pc::Shutdown();
}

TEST(DisplayInit, CrtcPortFromTheBiosDataArea) {
  BootWith("");
  pc::Poke16(pc::kBiosDataSeg, 0x63, 0x3B4);
  DrawSegment = 0x1234;
  DisplayInit();
  EXPECT_EQ(CrtcPort, 0x3B4);
  EXPECT_EQ(DrawSegment, kScreenSegment);
  pc::Shutdown();
}

// The same against the machine's adapter.
struct AdapterCase {
  const char* machine;
  bool vga;
};
class Adapter : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(Adapter, VgaPresent) {
  BootWith(GetParam().machine);
  if (!pc::GetVector(0x10)) GTEST_SKIP() << "no video BIOS in this machine yet";
  EXPECT_EQ(VgaPresent(), GetParam().vga);
  pc::Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Machines, Adapter,
                         ::testing::Values(AdapterCase{"video=vga", true}, AdapterCase{"video=vga-mono", true},
                                           AdapterCase{"video=ega", false}));

class OnTheAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    BootWith("");
    if (!VgaReady()) GTEST_SKIP() << "no VGA in this machine yet";
    DisplayInit();
  }
  void TearDown() override {
    pc::host::ClearHooks();
    pc::Shutdown();
  }
};

TEST_F(OnTheAdapter, CrtcPortOfAColourCard) { EXPECT_EQ(CrtcPort, 0x3D4); }

TEST_F(OnTheAdapter, WaitRetraceReturnsAtTheStartOfARetrace) {
  std::vector<pc::Ticks> starts;
  pc::host::SetRetraceHook([&] { starts.push_back(pc::Now()); });
  std::vector<pc::Ticks> returns;
  for (int i = 0; i < 4; ++i) {
    WaitRetrace();
    returns.push_back(pc::Now());
    EXPECT_TRUE(pc::In8(0x3DA) & 0x08) << "in the retrace on return";
  }
  ASSERT_EQ(starts.size(), 4u) << "one retrace a call";
  // A retrace lasts two scan lines (about 76 timer ticks); the wait returns within its first.
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(returns[i], starts[i]);
    EXPECT_LT(returns[i] - starts[i], 40u);
  }
  // 70 frames a second.
  for (int i = 1; i < 4; ++i) EXPECT_NEAR(double(returns[i] - returns[i - 1]), pc::kPitHz / 70.09, 40);
}

// A blanking interval begins at the end of every shown line, 400 a frame; the last one's runs on through the
// vertical blanking.
TEST_F(OnTheAdapter, WaitDisplaysCountsTheStartsOfBlankingIntervals) {
  WaitDisplay();
  const pc::Ticks start = pc::Now();
  WaitDisplays(0);
  WaitDisplays(-3);
  EXPECT_EQ(pc::Now(), start) << "no wait at all";
  WaitDisplays(1);
  EXPECT_NEAR(double(pc::Now() - start), pc::kPitHz * 800 / 25175000.0, 1.5) << "one scan line";
  WaitDisplays(400);
  EXPECT_NEAR(double(pc::Now() - start), pc::kPitHz / 70.09 + pc::kPitHz * 800 / 25175000.0, 2.5) << "a frame on";
  pc::PassTime(1);  // a look rather than the next read of a poll, which would run on to the display
  EXPECT_TRUE(pc::In8(0x3DA) & 0x01) << "in a blanking interval on return";
}

TEST_F(OnTheAdapter, PaletteReachesTheDacAndFadeInTakes63Frames) {
  for (size_t i = 0; i < 768; ++i) WorkPalette[i] = uint8_t((i * 3) & 63);
  uint64_t before = pc::vga::FrameCount();
  FadeIn();
  EXPECT_EQ(pc::vga::FrameCount() - before, 63u);
  pc::Out8(0x3C7, 0);
  for (size_t i = 0; i < 768; ++i) ASSERT_EQ(pc::In8(0x3C9), WorkPalette[i]) << i;
  BlackOut();
  pc::Out8(0x3C7, 0);
  for (size_t i = 0; i < 768; ++i) ASSERT_EQ(pc::In8(0x3C9), 0) << i;
}

TEST_F(OnTheAdapter, ModesAndCursor) {
  SetGraphicsMode();
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kMode13h);
  SetTextMode();
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kText);
  ShowCursor();
  // The cursor shape registers (CRTC 0Ah, 0Bh) as the BIOS set them.
  pc::Out8(CrtcPort, 0x0A);
  EXPECT_EQ(pc::In8(CrtcPort + 1) & 0x3F, 0x0D);
  pc::Out8(CrtcPort, 0x0B);
  EXPECT_EQ(pc::In8(CrtcPort + 1) & 0x1F, 0x0E);
  HideCursor();
  pc::Out8(CrtcPort, 0x0A);
  EXPECT_TRUE(pc::In8(CrtcPort + 1) & 0x20);
}

}  // namespace
