// The tune player on a booted machine: its timer, row timing in virtual time, the effects and the volume.
#include <vector>

#include "pc/core/clock.h"
#include "pc/core/interrupts.h"
#include "pc/chips/pit.h"
#include "support/tune_fixture.h"
#include "support/booted_machine.h"

namespace {

using soundtest::PlayerTest;
using soundtest::TuneWriter;

// One note a row on channel 0, alternating between two pitches, for as many rows as given.
TuneWriter AlternatingNotes(int rows, uint8_t flags = 6) {
  TuneWriter t;
  t.flags = flags;
  t.instruments[1] = soundtest::TestInstrument();
  t.orders = {0};
  for (int r = 0; r < rows; ++r) t.patterns[0].push_back({r, {{0, r % 2 ? 5 : 1, 4, 1}}});
  return t;
}

// The virtual times at which channel 0's frequency number changed, over the given span.
std::vector<double> NoteTimesMs(double span_ms) {
  std::vector<double> times;
  uint16_t last = 0;
  pc::Ticks start = pc::Now();
  while (pc::Now() - start < pc::TicksFromMs(uint64_t(span_ms))) {
    pc::PassTime(pc::TicksFromUs(250));
    uint16_t fnum = uint16_t((pc::opl::Chip().Register(0xB0) & 3) << 8 | pc::opl::Chip().Register(0xA0));
    if (fnum != last) times.push_back(double(pc::Now() - start) * 1000.0 / pc::kPitHz);
    last = fnum;
  }
  return times;
}

TEST_F(PlayerTest, InstallSetsFiftyHertzAndKeepsTheBiosClock) {
  EXPECT_TRUE(AdlibPresent);
  EXPECT_EQ(pc::pit::Divisor(), 1193080u / 50);
  uint32_t before = pc::Peek32(0x40, 0x6C);
  pc::PassTime(pc::TicksFromMs(10000));
  uint32_t ticks = pc::Peek32(0x40, 0x6C) - before;
  EXPECT_NEAR(double(ticks), 182.0, 1.0);
}

TEST_F(PlayerTest, SpeedSixPlaysARowEvery120Milliseconds) {
  Load(AlternatingNotes(40));
  auto times = NoteTimesMs(3000);
  ASSERT_GE(times.size(), 20u);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 120.0, 0.6) << i;
}

TEST_F(PlayerTest, SlowTimingPlaysARowAboutEvery330Milliseconds) {
  Load(AlternatingNotes(40, 0x40 | 6));
  auto times = NoteTimesMs(5000);
  ASSERT_GE(times.size(), 12u);
  double span = times.back() - times.front();
  EXPECT_NEAR(span / double(times.size() - 1), 329.6, 1.0);
  // Each gap is a whole number of 50 Hz ticks: 16 or 17 of them.
  for (size_t i = 1; i < times.size(); ++i) {
    double gap = times[i] - times[i - 1];
    EXPECT_TRUE(std::abs(gap - 320.0) < 1.0 || std::abs(gap - 340.0) < 1.0) << gap;
  }
}

TEST_F(PlayerTest, ExitHandlerPutsBackTheBiosTimer) {
  // The vector the player kept is the BIOS's: after the exit handler the BIOS tick runs alone at 18.2 Hz.
  while (pc::rt::ExitProcedure p = pc::rt::ExitProc) {
    pc::rt::ExitProc = nullptr;
    p();
  }
  EXPECT_EQ(pc::pit::Divisor(), 65536u);
  EXPECT_FALSE(TunePlaying());
  uint32_t before = pc::Peek32(0x40, 0x6C);
  pc::PassTime(pc::TicksFromMs(10000));
  EXPECT_NEAR(double(pc::Peek32(0x40, 0x6C) - before), 182.0, 1.0);
}

TEST_F(PlayerTest, HandlerLeftInPlaceAfterRemovalOnlyPassesTheTickOn) {
  pc::IntHandler player = pc::GetVector(0x08);
  while (pc::rt::ExitProcedure p = pc::rt::ExitProc) {
    pc::rt::ExitProc = nullptr;
    p();
  }
  // Someone puts the player's handler back (as a shell restoring the vector it saw would).
  pc::SetVector(0x08, player);
  uint32_t before = pc::Peek32(0x40, 0x6C);
  pc::PassTime(pc::TicksFromMs(10000));
  EXPECT_NEAR(double(pc::Peek32(0x40, 0x6C) - before), 182.0, 1.0);
}

TEST(PlayerWithoutCard, PlayTuneSaysNoCard) {
  pc::MachineConfig config;
  config.adlib = false;
  testsupport::BootMachine(config);
  pc::rt::ExitProc = nullptr;
  InstallTunePlayer();
  EXPECT_FALSE(AdlibPresent);
  EXPECT_EQ(pc::pit::Divisor(), 1193080u / 50);  // installed all the same
  EXPECT_EQ(PlayTune(soundtest::kTuneAt), 1);
  while (pc::rt::ExitProcedure p = pc::rt::ExitProc) {
    pc::rt::ExitProc = nullptr;
    p();
  }
  pc::Shutdown();
}

}  // namespace
