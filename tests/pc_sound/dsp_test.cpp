// The DSP as a driver meets it: the reset handshake and version, the block interrupts in virtual time
// through the real interrupt controllers, and its DAC reaching the machine's sound output.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "pc/chips/audio/mixer.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "sound_card.h"
#include "support/files.h"

namespace {
using namespace sound_test;

// 256 samples at time constant 211 (45 us each): 11.52 ms.
constexpr double kBlockTicks = 256 * 45 * double(pc::kPitHz) / 1e6;
constexpr uint32_t kBuffer = 0x12000;

struct VersionCase {
  const char* blaster;
  uint16_t dsp_option;
  int major, minor;
};

TEST(Dsp, ResetAnswersAndReportsTheVersionOfItsType) {
  // clang-format off
  const VersionCase cases[] = {
      {"A220 I5 D1 T1", 0, 1, 5},    {"A220 I5 D1 T3", 0, 2, 1}, {"A220 I5 D1 T4", 0, 3, 2},
      {"A220 I5 D1 T2", 0, 3, 2},    {"A220 I5 D1 T6", 0, 4, 5}, {"A220 I5 D1", 0, 3, 2},
      {"a240 i7 d3 t6", 0x0200, 2, 0},
  };
  // clang-format on
  for (const VersionCase& c : cases) {
    BootWith(c.blaster, c.dsp_option);
    uint16_t base = std::string(c.blaster).find("240") != std::string::npos ? 0x240 : 0x220;
    EXPECT_EQ(pc::In8(base + 0x0E) & 0x80, 0) << c.blaster << ": nothing waiting before the reset";
    ASSERT_TRUE(DspReset(base)) << c.blaster;
    EXPECT_EQ(pc::In8(base + 0x0E) & 0x80, 0) << c.blaster << ": AAh was the only byte";
    DspWrite(0xE1, base);
    EXPECT_EQ(DspRead(base), c.major) << c.blaster;
    EXPECT_EQ(DspRead(base), c.minor) << c.blaster;
    pc::Shutdown();
  }
}

TEST(Dsp, AnAbsentCardNeverAnswersItsReset) {
  BootWith("A220 I5 D1 T4", 0, /*present=*/false);
  EXPECT_FALSE(DspReset());
  EXPECT_EQ(pc::In8(0x22A), 0xFF);
  pc::Shutdown();
  BootWith("");
  EXPECT_FALSE(DspReset());
  pc::Shutdown();
}

// A driver's interrupt handler: acknowledge at the DSP, end of interrupt at both controllers, and in
// single-cycle mode start the next block (unless told not to).
struct Driver {
  Driver(int irq_line, int channel, bool single) : irq(irq_line), dma(channel), single_cycle(single) {}
  int irq, dma;
  bool single_cycle;
  bool restart = true;
  std::vector<pc::Ticks> interrupts;

  uint8_t Vector() const { return uint8_t(irq < 8 ? 0x08 + irq : 0x68 + irq); }
  uint16_t MaskPort() const { return irq < 8 ? 0x21 : 0xA1; }
  uint8_t MaskBit() const { return uint8_t(1 << (irq % 8)); }

  void StartSingleBlock() {
    ProgramDma(dma, kSingleRead, kBuffer, 256);
    DspWrite(0x14);
    DspWrite(0xFF);
    DspWrite(0x00);
  }
  void Install(bool unmask = true) {
    pc::SetVector(Vector(), [this](pc::Regs&) {
      interrupts.push_back(pc::Now());
      if (single_cycle && restart) StartSingleBlock();
      pc::In8(0x22E);
      pc::Out8(0xA0, 0x20);
      pc::Out8(0x20, 0x20);
    });
    if (unmask) pc::Out8(MaskPort(), uint8_t(pc::In8(MaskPort()) & ~MaskBit()));
  }
  void Start() {
    DspWrite(0xD1);
    DspWrite(0x40);
    DspWrite(211);
    if (single_cycle) {
      StartSingleBlock();
    } else {
      ProgramDma(dma, kAutoInitRead, kBuffer, 512);
      DspWrite(0x48);
      DspWrite(0xFF);
      DspWrite(0x00);
      DspWrite(0x1C);
    }
  }
};

struct TimingCase {
  const char* blaster;
  int irq, dma;
  uint16_t dsp;
  bool single_cycle;
};

TEST(Dsp, InterruptsEvery256SamplesAt22222HzInBothModes) {
  const TimingCase cases[] = {
      {"A220 I5 D1 T4", 5, 1, 0, false},
      {"A220 I5 D1 T3", 5, 1, 0x0200, true},
      {"A220 I10 D3 T4", 10, 3, 0, false},  // through the second controller: vector 72h, mask A1h bit 2
  };
  for (const TimingCase& c : cases) {
    BootWith(c.blaster, c.dsp);
    ASSERT_TRUE(DspReset());
    Driver driver{c.irq, c.dma, c.single_cycle};
    driver.Install();
    pc::Ticks start = pc::Now();
    driver.Start();
    pc::PassTime(pc::TicksFromMs(120));
    ASSERT_EQ(driver.interrupts.size(), 10u) << c.blaster;
    for (size_t k = 0; k < driver.interrupts.size(); ++k) {
      double expected = double(start) + double(k + 1) * kBlockTicks;
      EXPECT_NEAR(double(driver.interrupts[k]), expected, 1.0 + double(k) * (c.single_cycle ? 1 : 0))
          << c.blaster << " interrupt " << k;
    }
    pc::Shutdown();
  }
}

TEST(Dsp, SingleCycleStopsAfterItsBlockUnlessRestarted) {
  BootWith("A220 I5 D1 T3", 0x0200);
  ASSERT_TRUE(DspReset());
  Driver driver{5, 1, true};
  driver.restart = false;
  driver.Install();
  driver.Start();
  pc::PassTime(pc::TicksFromMs(100));
  EXPECT_EQ(driver.interrupts.size(), 1u);
  pc::Shutdown();
}

TEST(Dsp, AMaskedLineDeliversNothing) {
  BootWith("A220 I7 D1 T4");
  ASSERT_TRUE(DspReset());
  Driver driver{7, 1, false};
  driver.Install(/*unmask=*/false);
  driver.Start();
  pc::PassTime(pc::TicksFromMs(100));
  EXPECT_TRUE(driver.interrupts.empty());
  pc::Shutdown();
}

TEST(Dsp, AnUnacknowledgedInterruptIsNotRepeated) {
  BootWith("A220 I5 D1 T4");
  ASSERT_TRUE(DspReset());
  int count = 0;
  pc::SetVector(0x0D, [&](pc::Regs&) {
    ++count;
    pc::Out8(0x20, 0x20);  // the controller is told, the DSP never is
  });
  pc::Out8(0x21, uint8_t(pc::In8(0x21) & ~0x20));
  Driver driver{5, 1, false};
  driver.Start();
  pc::PassTime(pc::TicksFromMs(60));
  EXPECT_EQ(count, 1);
  pc::In8(0x22E);
  pc::PassTime(pc::TicksFromMs(12));
  EXPECT_EQ(count, 2);
  pc::Shutdown();
}

TEST(Dsp, OutputWaitsForItsDmaChannel) {
  BootWith("A220 I5 D1 T4");
  ASSERT_TRUE(DspReset());
  Driver driver{5, 1, false};
  driver.Install();
  driver.Start();
  pc::Out8(0x0A, 0x05);  // the channel masked: the DSP gets no bytes
  pc::PassTime(pc::TicksFromMs(50));
  EXPECT_TRUE(driver.interrupts.empty());
  pc::Out8(0x0A, 0x01);
  pc::PassTime(pc::TicksFromMs(12));
  EXPECT_EQ(driver.interrupts.size(), 1u);
  pc::Shutdown();
}

double CaptureRms(bool speaker_on) {
  BootWith("A220 I5 D1 T4");
  EXPECT_TRUE(DspReset());
  // A square wave of 8 samples up, 8 down, at full 8-bit swing around 80h.
  for (uint32_t i = 0; i < 512; ++i) pc::Mem()[kBuffer + i] = (i / 8) % 2 ? 0xC0 : 0x40;
  testsupport::TempFolder dir("zeb-sb");
  auto path = dir / "sb.wav";
  std::string error;
  EXPECT_TRUE(pc::audio::StartWav(path.string(), error)) << error;
  Driver driver{5, 1, false};
  driver.Install();
  driver.Start();
  if (!speaker_on) DspWrite(0xD3);
  pc::PassTime(pc::TicksFromMs(100));
  pc::audio::StopWav();
  pc::Shutdown();
  std::vector<int16_t> samples = testsupport::WavSamples(path);
  EXPECT_GT(samples.size(), 4000u);
  double sum = 0;
  for (int16_t s : samples) sum += double(s) * s;
  return std::sqrt(sum / double(samples.size() ? samples.size() : 1));
}

TEST(Dsp, TheBytesInMemoryReachTheSoundOutputOnlyWithTheSpeakerOn) {
  EXPECT_GT(CaptureRms(true), 2000.0);
  EXPECT_EQ(CaptureRms(false), 0.0);
}

}  // namespace
