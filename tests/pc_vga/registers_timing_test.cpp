// The DAC, the beam's timing as the input status register shows it, and the retrace event.
#include <vector>

#include "program/display/display.h"
#include "vga_fixture.h"

namespace vga_test {
namespace {

TEST_F(VgaTest, DacWritesAndReadsAutoIncrementThroughRedGreenBlue) {
  pc::Out8(0x3C8, 10);
  for (uint8_t v : {1, 2, 3, 4, 5, 0x7F}) pc::Out8(0x3C9, v);
  EXPECT_EQ(pc::In8(0x3C8), 12) << "the write index moves on after each third component";
  pc::Out8(0x3C7, 10);
  std::vector<uint8_t> back;
  for (int i = 0; i < 6; ++i) back.push_back(pc::In8(0x3C9));
  EXPECT_EQ(back, (std::vector<uint8_t>{1, 2, 3, 4, 5, 0x3F})) << "components are 6 bits";
  EXPECT_EQ(pc::In8(0x3C7), 0x03) << "the DAC state says read mode";

  // The index wraps from 255 to 0; an incomplete triple changes nothing yet.
  SetDac(255, 9, 9, 9);
  pc::Out8(0x3C9, 7);
  pc::Out8(0x3C9, 7);
  pc::Out8(0x3C7, 0);
  EXPECT_EQ(pc::In8(0x3C9), 0) << "entry 0 keeps black until the third component arrives";
  pc::Out8(0x3C8, 255);
  pc::Out8(0x3C9, 9);
  pc::Out8(0x3C8, 255);  // a new index restarts at red
  for (uint8_t v : {20, 21, 22}) pc::Out8(0x3C9, v);
  pc::Out8(0x3C7, 255);
  EXPECT_EQ(pc::In8(0x3C9), 20);
  EXPECT_EQ(pc::In8(0x3C9), 21);
  EXPECT_EQ(pc::In8(0x3C9), 22);
}

TEST_F(VgaTest, FramesComeAtSeventyHertzFromRetraceToRetrace) {
  std::vector<pc::Ticks> starts;
  pc::host::SetRetraceHook([&] { starts.push_back(pc::Now()); });
  uint64_t frames_before = pc::vga::FrameCount();
  pc::PassTime(pc::TicksFromMs(1000) + 1);
  ASSERT_GE(starts.size(), 70u);
  EXPECT_EQ(pc::vga::FrameCount() - frames_before, starts.size());
  for (size_t i = 1; i < starts.size(); ++i) {
    pc::Ticks period = starts[i] - starts[i - 1];
    EXPECT_TRUE(period == 17024 || period == 17025) << "frame " << i << " took " << period << " ticks";
  }
  double hz = double(pc::kPitHz) * double(starts.size() - 1) / double(starts.back() - starts.front());
  EXPECT_NEAR(hz, 70.09, 0.01);
  // Retrace starts 412 lines into each frame: 400 shown lines and 12 of front porch.
  EXPECT_EQ(starts.front(), pc::Ticks((412ull * 800 * pc::kPitHz + 25174999) / 25175000));
}

TEST_F(VgaTest, StatusBitsFollowTheBeam) {
  constexpr double kTicksPerDot = 1193182.0 / 25175000;
  WaitRetrace();
  pc::Ticks retrace_start = read_at;
  pc::Ticks retrace_end = PollUntil(0x09, 0x01);  // the display stays disabled after the retrace
  // Two lines of 800 dots at 25.175 MHz: 63.6 us.
  EXPECT_NEAR(double(retrace_end - retrace_start), 2 * 800 * kTicksPerDot, 1.0);

  // Vertical blanking continues through the back porch until the next frame's first line.
  pc::Ticks first_line = PollUntil(0x01, 0x00);
  EXPECT_NEAR(double(first_line - retrace_end), 35 * 800 * kTicksPerDot, 1.0);

  // On a shown line: 640 dots of display, then 160 of horizontal blanking.
  pc::Ticks hblank = PollUntil(0x01, 0x01);
  EXPECT_NEAR(double(hblank - first_line), 640 * kTicksPerDot, 1.0);
  pc::Ticks next_line = PollUntil(0x09, 0x00);
  EXPECT_NEAR(double(next_line - hblank), 160 * kTicksPerDot, 1.0);
  // 399 more shown lines, then the blanking runs into the retrace: 12 lines of front porch.
  // Each read lands on the next change: display starts and blanking starts alternate down the screen.
  pc::Ticks last_line = first_line, blank_start = hblank;
  int shown_lines = 2;
  uint8_t previous = 0x00;
  for (;;) {
    uint8_t status = Status();
    if (status & 0x08) break;  // the last blanking ran into the vertical retrace
    if ((status & 0x01) && !(previous & 0x01)) {
      blank_start = read_at;
    } else if (!(status & 0x01)) {
      last_line = read_at;
      ++shown_lines;
    }
    previous = status;
  }
  EXPECT_EQ(shown_lines, 400);
  EXPECT_NEAR(double(read_at - blank_start), (12 * 800 + 160) * kTicksPerDot, 1.0);
  EXPECT_NEAR(double(last_line - first_line), 399 * 800 * kTicksPerDot, 1.0);
  EXPECT_NEAR(double(blank_start - last_line), 640 * kTicksPerDot, 1.0);
}

TEST_F(VgaTest, RetraceWaitCostsAtMostOneFrameAndEndsAtTheRetraceStart) {
  pc::Ticks retrace_event = 0;
  pc::host::SetRetraceHook([&] { retrace_event = pc::Now(); });
  for (pc::Ticks offset : {pc::Ticks(0), pc::Ticks(5000), pc::Ticks(15630), pc::Ticks(17000)}) {
    pc::PassTime(offset);
    uint64_t frames = pc::vga::FrameCount();
    pc::Ticks before = pc::Now();
    int reads = WaitRetrace();
    EXPECT_LE(pc::Now() - before, pc::Ticks(17025 + 76)) << "offset " << offset;
    EXPECT_EQ(pc::vga::FrameCount(), frames + 1) << "the wait ends in the next retrace, offset " << offset;
    EXPECT_EQ(read_at, retrace_event) << "the read that saw the retrace looked at its first tick";
    EXPECT_LT(reads, 1000) << "each read jumps to the next change of the status";
  }
}

TEST_F(VgaTest, AttributeFlipFlopIsResetByReadingTheStatus) {
  pc::Out8(0x3C0, 0x31);  // index 11h (overscan), palette shown
  pc::In8(0x3DA);         // back to index
  pc::Out8(0x3C0, 0x26);  // index 06h
  pc::Out8(0x3C0, 0x2A);  // its value
  EXPECT_EQ(pc::In8(0x3C1), 0x2A);
  EXPECT_EQ(pc::vga::TextColour(6), Rgb6(0x15, 0x2A, 0x15)) << "text colour 6 now shows DAC entry 2Ah";
}

TEST_F(VgaTest, FrameShowsTheDacAsItWasAtTheRetrace) {
  SetMode(0x13);
  pc::Poke8(0xA000, 0, 1);
  WaitRetrace();
  pc::vga::Frame frame;
  pc::vga::Render(frame);
  EXPECT_EQ(Pixel(frame, 0, 0), Rgb6(0, 0, 0x2A)) << "colour 1 of the default palette";
  SetDac(1, 63, 0, 0);
  pc::vga::Render(frame);
  EXPECT_EQ(Pixel(frame, 0, 0), Rgb6(0, 0, 0x2A)) << "a write after the retrace waits for the next one";
  WaitRetrace();
  pc::vga::Render(frame);
  EXPECT_EQ(Pixel(frame, 0, 0), Rgb6(63, 0, 0));
}

TEST_F(VgaTest, CrtcFollowsTheMonochromeAdapterPorts) {
  pc::Shutdown();
  pc::MachineConfig mono;
  mono.video = pc::Adapter::kVgaMono;
  Boot(mono);
  EXPECT_EQ(pc::Peek16(0x40, 0x63), 0x3B4);
  EXPECT_EQ(pc::In8(0x3DA), 0xFF) << "nothing answers at the colour ports";
  pc::Out8(0x3B4, 0x0C);
  pc::Out8(0x3B5, 0x12);
  pc::Out8(0x3B4, 0x0C);
  EXPECT_EQ(pc::In8(0x3B5), 0x12);
  pc::Ticks before = pc::Now();
  while (!(pc::In8(0x3BA) & 0x08)) {}
  EXPECT_GT(pc::Now(), before);
  EXPECT_EQ(pc::vga::FrameCount(), 1u);
}

// A read that no device answers still takes a bus cycle: a program polling the colour status port of a
// mono display sees time go by, so its wait ends at any time limit instead of freezing the clock.
TEST_F(VgaTest, ReadsOfPortsNobodyDecodesPassTime) {
  pc::Shutdown();
  pc::MachineConfig mono;
  mono.video = pc::Adapter::kVgaMono;
  Boot(mono);
  for (uint16_t port : {uint16_t(0x3DA), uint16_t(0x3D5), uint16_t(0x2F0)}) {
    pc::Ticks before = pc::Now();
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(pc::In8(port), 0xFF);
    EXPECT_GE(pc::Now() - before, pc::TicksFromUs(1000)) << std::hex << port;
    EXPECT_LT(pc::Now() - before, pc::TicksFromUs(3000)) << std::hex << port;
  }
}

// The program's retrace wait reads the status port beside the CRTC port the BIOS names.
TEST_F(VgaTest, RetraceWaitUsesTheStatusPortOfTheBiosCrtcPort) {
  pc::Shutdown();
  pc::MachineConfig mono;
  mono.video = pc::Adapter::kVgaMono;
  Boot(mono);
  DisplayInit();
  ASSERT_EQ(CrtcPort, 0x3B4);
  uint64_t frames = pc::vga::FrameCount();
  ::WaitRetrace();
  ::WaitRetrace();
  EXPECT_EQ(pc::vga::FrameCount(), frames + 2);
}

}  // namespace
}  // namespace vga_test
