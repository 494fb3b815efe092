// The chip on the machine's bus: the status register and its timers, the absent card, and the chip's
// sound reaching the mixer's outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "pc/chips/audio/mixer.h"
#include "pc/chips/audio/ring.h"
#include "pc/core/clock.h"
#include "pc/core/machine.h"
#include "pc/chips/opl/opl.h"
#include "pc/core/ports.h"
#include "support/files.h"
#include "support/booted_machine.h"

namespace {

void Boot(bool adlib = true) {
  pc::MachineConfig config;
  config.adlib = adlib;
  testsupport::BootMachine(config);
}

void Write(uint8_t reg, uint8_t value) {
  pc::Out8(0x388, reg);
  pc::Out8(0x389, value);
}
uint8_t Status() { return pc::In8(0x388); }

TEST(OplDevice, TimerOneOverflowsAfterItsPeriodAndSetsTheStatus) {
  Boot();
  Write(0x04, 0x60);
  Write(0x04, 0x80);
  EXPECT_EQ(Status() & 0xE0, 0x00);
  Write(0x02, 0xFF);
  Write(0x04, 0x21);  // start timer 1, timer 2 masked
  pc::PassTime(pc::TicksFromUs(60));
  EXPECT_EQ(Status() & 0xE0, 0x00);
  pc::PassTime(pc::TicksFromUs(30));
  EXPECT_EQ(Status() & 0xE0, 0xC0);
  Write(0x04, 0x80);  // reset clears the flags
  EXPECT_EQ(Status() & 0xE0, 0x00);
  pc::Shutdown();
}

TEST(OplDevice, TimerTwoCounts320MicrosecondStepsAndMaskedTimersSetNoFlag) {
  Boot();
  Write(0x03, 0xFE);  // two steps: 640 us
  Write(0x04, 0x42);  // start timer 2, timer 1 masked
  pc::PassTime(pc::TicksFromUs(600));
  EXPECT_EQ(Status() & 0xE0, 0x00);
  pc::PassTime(pc::TicksFromUs(60));
  EXPECT_EQ(Status() & 0xE0, 0xA0);
  Write(0x04, 0x80);
  Write(0x02, 0x00);
  Write(0x04, 0x41);  // timer 1 running but masked
  pc::PassTime(pc::TicksFromMs(50));
  EXPECT_EQ(Status() & 0x40, 0x00);
  pc::Shutdown();
}

TEST(OplDevice, StatusReadsPassTheChipsTimeSoAPollingLoopEnds) {
  Boot();
  Write(0x02, 0x00);  // 256 steps: 20.48 ms
  Write(0x04, 0x01);
  pc::Ticks machine_time = pc::Now();
  int reads = 0;
  while (!(Status() & 0x40) && reads < 1000000) ++reads;
  EXPECT_LT(reads, 1000000);
  EXPECT_EQ(pc::Now(), machine_time);  // the machine's clock did not move
  EXPECT_GE(pc::opl::ChipTime() - machine_time, pc::opl::TimerPeriod(1, 0));
  pc::Shutdown();
}

TEST(OplDevice, NoCardNoAnswer) {
  Boot(false);
  EXPECT_FALSE(pc::opl::Present());
  EXPECT_EQ(Status(), 0xFF);
  Write(0x04, 0x21);
  pc::PassTime(pc::TicksFromMs(1));
  EXPECT_EQ(Status(), 0xFF);
  pc::Shutdown();
}

std::vector<int16_t> ReadWav(const std::filesystem::path& path, uint32_t* rate) {
  std::vector<uint8_t> b = testsupport::ReadFileBytes(path);
  std::vector<int16_t> out;
  if (b.size() < 44) return out;
  *rate = uint32_t(b[24] | b[25] << 8 | b[26] << 16 | b[27] << 24);
  uint32_t data = uint32_t(b[40] | b[41] << 8 | b[42] << 16 | b[43] << 24);
  EXPECT_EQ(data + 44, b.size());
  for (size_t i = 44; i + 1 < b.size(); i += 2) out.push_back(int16_t(b[i] | b[i + 1] << 8));
  return out;
}

TEST(OplDevice, ANoteReachesTheWavFileAtTheHostRate) {
  Boot();
  testsupport::TempFolder dir("zeb-opl");
  auto path = dir / "note.wav";
  std::string error;
  ASSERT_TRUE(pc::audio::StartWav(path.string(), error)) << error;
  Write(0x20, 0x01);
  Write(0x23, 0x21);
  Write(0x43, 0x00);
  Write(0x63, 0xF0);
  Write(0x83, 0x00);
  Write(0xA0, 0x41);  // fnum 577, block 4: 437.5 Hz
  Write(0xB0, 0x32);
  pc::PassTime(pc::TicksFromMs(1000));
  pc::audio::StopWav();
  uint32_t rate = 0;
  auto w = ReadWav(path, &rate);
  EXPECT_EQ(rate, pc::audio::kOutputHz);
  EXPECT_NEAR(double(w.size()), pc::audio::kOutputHz, 2.0);
  int crossings = 0;
  for (size_t i = 1; i < w.size(); ++i) crossings += w[i - 1] < 0 && w[i] >= 0;
  double expected_hz = 577 * 49716.0 / (1 << 16);
  EXPECT_NEAR(crossings, expected_hz, 2.0);
  pc::Shutdown();
}

// Nobody listens: the chip makes no samples, yet its timers and status stay exact, and a listener that
// comes later hears the chip from then on.
TEST(OplDevice, WithoutAListenerTheTimersRunAndLaterListenersHearTheChip) {
  Boot();
  ASSERT_FALSE(pc::audio::Listening());
  uint64_t mixed_before = pc::audio::MixedSamples();
  Write(0x20, 0x01);
  Write(0x23, 0x21);
  Write(0x63, 0xF0);
  Write(0xA0, 0x41);
  Write(0xB0, 0x32);
  Write(0x03, 0x00);
  Write(0x04, 0x42);  // timer 2 on, timer 1 masked
  pc::PassTime(pc::TicksFromMs(100));
  EXPECT_EQ(Status() & 0xE0, 0xA0) << "timer 2's flag as on the chip";
  EXPECT_EQ(pc::audio::MixedSamples(), mixed_before) << "nothing mixed for nobody";

  testsupport::TempFolder dir("zeb-opl-late");
  auto path = dir / "late.wav";
  std::string error;
  ASSERT_TRUE(pc::audio::StartWav(path.string(), error)) << error;
  EXPECT_TRUE(pc::audio::Listening());
  pc::PassTime(pc::TicksFromMs(500));
  pc::audio::StopWav();
  uint32_t rate = 0;
  auto w = ReadWav(path, &rate);
  EXPECT_NEAR(double(w.size()), pc::audio::kOutputHz / 2.0, 2.0);
  int crossings = 0;
  for (size_t i = 1; i < w.size(); ++i) crossings += w[i - 1] < 0 && w[i] >= 0;
  EXPECT_NEAR(crossings, 577 * 49716.0 / (1 << 16) / 2, 2.0) << "the held note sounds in the late file";
  pc::Shutdown();
}

// What a capture holds and where the chip is left, made with the sound on `threads` threads: notes with
// feedback and without, the drums, writes a few samples apart and long stretches between them; once
// midway everything made away is brought back and the capture goes on from there.
struct Capture {
  std::vector<uint8_t> wav;
  std::vector<uint32_t> chip;  // phases and envelopes
};
Capture CaptureWith(int threads) {
  pc::audio::SetCaptureThreads(threads);
  Boot();
  testsupport::TempFolder dir("zeb-opl-threads");
  auto path = dir / "capture.wav";
  std::string error;
  EXPECT_TRUE(pc::audio::StartWav(path.string(), error)) << error;
  for (int c = 0; c < 9; ++c) {
    uint8_t slot = uint8_t(c % 3 + c / 3 * 8);
    Write(uint8_t(0x20 + slot), uint8_t(0x21 + c % 2 * 0xC0));  // every other one with tremolo and vibrato
    Write(uint8_t(0x23 + slot), 0x01);
    Write(uint8_t(0x43 + slot), uint8_t(c * 3));
    Write(uint8_t(0x63 + slot), uint8_t(0xF2 + c % 3 * 0x10));
    Write(uint8_t(0x83 + slot), 0x35);
    Write(uint8_t(0xC0 + c), uint8_t(c % 2 ? 0x0E : 0x01));
  }
  Write(0x01, 0x20);
  Write(0xE3, 0x02);
  for (int step = 0; step < 40; ++step) {
    int c = step % 9;
    Write(uint8_t(0xA0 + c), uint8_t(0x41 + step * 7));
    Write(uint8_t(0xB0 + c), uint8_t((step / 9) % 2 ? 0x11 : 0x31));  // on, later off
    if (step % 10 == 5) Write(0xBD, uint8_t(0xE0 | (step & 0x1F)));   // the drums, deep tremolo and vibrato
    if (step == 31) Write(0xBD, 0x00);
    pc::PassTime(step % 4 == 0 ? pc::TicksFromUs(30) : pc::TicksFromMs(37 + step * 3));
    if (step == 2) {
      EXPECT_EQ(pc::audio::Deferring(), threads > 0);
    }
    if (step == 20) pc::audio::Settle();
  }
  pc::audio::StopWav();
  Capture capture{testsupport::ReadFileBytes(path), {}};
  for (int c = 0; c < 9; ++c) {
    for (bool carrier : {false, true}) {
      const pc::opl::Operator& op = pc::opl::Chip().Op(c, carrier);
      capture.chip.insert(capture.chip.end(), {op.phase, op.envelope, uint32_t(op.out)});
    }
  }
  pc::Shutdown();
  pc::audio::SetCaptureThreads(-1);
  return capture;
}

TEST(OplDevice, ACaptureMadeOnOtherThreadsIsTheOneMadeOnTheMachinesThread) {
  Capture alone = CaptureWith(0);
  ASSERT_GT(alone.wav.size(), 44u + 2 * pc::audio::kOutputHz);
  for (int threads : {1, 2, 3}) {
    Capture made = CaptureWith(threads);
    EXPECT_TRUE(made.wav == alone.wav) << threads << " threads";
    EXPECT_EQ(made.chip, alone.chip) << threads << " threads";
  }
}

TEST(OplDevice, RingReaderKeepsAFixedDistanceBehindTheWriter) {
  pc::audio::SampleRing ring(4096, 480);
  std::vector<int16_t> out(256);
  std::vector<int16_t> in(256);
  for (size_t i = 0; i < in.size(); ++i) in[i] = int16_t(i + 1);
  ring.Read(out.data(), out.size());  // nothing yet: silence
  for (int16_t v : out) EXPECT_EQ(v, 0);
  ring.Write(in.data(), 256);
  ring.Read(out.data(), 128);  // still below the latency: silence
  EXPECT_EQ(out[0], 0);
  ring.Write(in.data(), 256);
  ring.Read(out.data(), 128);
  EXPECT_EQ(out[0], 1);
  // A writer far ahead: the reader skips to the latency's distance.
  for (int k = 0; k < 10; ++k) ring.Write(in.data(), 256);
  ring.Read(out.data(), 64);
  EXPECT_LE(ring.Filled(), 480u);
}

TEST(OplDevice, RingHandsOnEverySampleInOrderAcrossItsEnd) {
  // Sizes that are no divisors of the capacity, so runs of both sides cross the ring's end everywhere.
  for (size_t chunk : {1u, 7u, 97u, 333u}) {
    pc::audio::SampleRing ring(1000, 200);
    int16_t next_in = 1, next_out = 1;
    std::vector<int16_t> in(chunk), out(chunk);
    while (next_in < 3000) {
      for (int16_t& v : in) v = next_in++;
      ring.Write(in.data(), chunk);
      if (ring.Filled() < 200 + chunk) continue;  // the reader holds back the latency's worth
      ring.Read(out.data(), chunk);
      for (int16_t v : out) ASSERT_EQ(v, next_out++) << "chunk " << chunk;
    }
    EXPECT_GT(next_out, 2000) << chunk;
  }
}

}  // namespace
