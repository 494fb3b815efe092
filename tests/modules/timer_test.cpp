// The replay on its own timer in virtual time, with the shell's timer handler and the FM tune player
// chained behind it: row times, tempo changes, and the 50 Hz and BIOS clocks kept on time.
#include "pc/core/clock.h"
#include "pc/chips/opl/opl.h"
#include "pc/chips/pit.h"
#include "program/shell/handlers.h"
#include "program/sound/adlib.h"
#include "mod_fixture.h"
#include "support/tune_fixture.h"

namespace {

using modtest::ModWriter;
using modtest::Note;

class ModTimer : public modtest::ModTest {
 protected:
  void SetUp() override {
    ModTest::SetUp();
    AutoNextTune = false;
    TuneChangePending = false;
    TunePaused = false;
    TickCount = 0;
    InstallTunePlayer();
    InstallTimerHandler();
    SaveTimerVector();
    InstallModTimer();
  }
  void TearDown() override {
    RemoveModTimer();
    RestoreTimerVector();
    while (pc::rt::ExitProcedure p = pc::rt::ExitProc) {
      pc::rt::ExitProc = nullptr;
      p();
    }
    ModTest::TearDown();
  }

  // Virtual times (ms) at which the replay reached the first tick of a row, over the span.
  static std::vector<double> RowTimesMs(double span_ms) {
    std::vector<double> times;
    pc::Ticks start = pc::Now();
    int last_row = -1, last_order = -1;
    while (pc::Now() - start < pc::TicksFromMs(uint64_t(span_ms))) {
      pc::PassTime(pc::TicksFromUs(100));
      if (ModRow != last_row || ModOrderPosition != last_order)
        times.push_back(double(pc::Now() - start) * 1000.0 / pc::kPitHz);
      last_row = ModRow, last_order = ModOrderPosition;
    }
    return times;
  }
};

TEST_F(ModTimer, TheTimerRunsAtAKilohertz) {
  EXPECT_EQ(pc::pit::Divisor(), 1193u);
  EXPECT_FALSE(ModPlaying);
}

TEST_F(ModTimer, RowTimesFollowSpeedAndTempo) {
  struct Case {
    int tempo_parameter;  // 0: none
    double row_ms;
  };
  // A tick is 20, 17 or 76 interrupts of 1193 timer counts.
  const double interrupt_ms = 1193.0 * 1000.0 / pc::kPitHz;
  for (Case c :
       {Case{0, 6 * 20 * interrupt_ms}, Case{0x96, 6 * 17 * interrupt_ms}, Case{0x21, 6 * 76 * interrupt_ms}}) {
    ModWriter mod;
    if (c.tempo_parameter) mod.At(0, 0, 0) = Note{0, 0, 0xF, c.tempo_parameter};
    LoadAndStart(mod);
    auto times = RowTimesMs(c.row_ms * 12);
    ASSERT_GE(times.size(), 10u);
    // The first row's ticks still run at the interval the tempo had when the row began.
    for (size_t i = 2; i < times.size(); ++i)
      EXPECT_NEAR(times[i] - times[i - 1], c.row_ms, 0.2) << c.tempo_parameter << " " << i;
    UnloadModule();
  }
}

TEST_F(ModTimer, WithAModulePlayingTheFiftyHertzUsersAndTheBiosClockKeepTime) {
  ModWriter mod;
  mod.samples[1] = modtest::RampSample(2000);
  for (int r = 0; r < 64; r += 4) mod.At(0, r, 0) = Note{428, 1};
  LoadAndStart(mod);
  // An FM tune, one note a row, alternating pitches, at speed 6.
  soundtest::TuneWriter tune;
  tune.instruments[1] = soundtest::TestInstrument();
  tune.orders = {0};
  for (int r = 0; r < 64; ++r) tune.patterns[0].push_back({r, {{0, r % 2 ? 5 : 1, 4, 1}}});
  auto bytes = tune.Bytes();
  std::memcpy(pc::Ptr(soundtest::kTuneAt), bytes.data(), bytes.size());
  ASSERT_EQ(PlayTune(soundtest::kTuneAt), 0);

  uint32_t bios_before = pc::Peek32(0x40, 0x6C);
  uint16_t ticks_before = TickCount;
  std::vector<double> fm_rows;
  uint16_t last_fnum = 0;
  const pc::Ticks start = pc::Now();
  while (pc::Now() - start < pc::TicksFromMs(60000)) {
    pc::PassTime(pc::TicksFromUs(500));
    auto& chip = pc::opl::Chip();
    uint16_t fnum = uint16_t((chip.Register(0xB0) & 3) << 8 | chip.Register(0xA0));
    if (fnum != last_fnum) fm_rows.push_back(double(pc::Now() - start) * 1000.0 / pc::kPitHz);
    last_fnum = fnum;
  }
  // The handlers behind the replay are called every 23863 timer counts: 50.0013 times a second.
  const double chained_hz = double(pc::kPitHz) / 23863.0;
  EXPECT_NEAR(double(uint16_t(TickCount - ticks_before)), 60 * chained_hz, 1.0);
  EXPECT_NEAR(double(pc::Peek32(0x40, 0x6C) - bios_before), 60.0 * pc::kPitHz / 65536.0, 1.5);
  ASSERT_GE(fm_rows.size(), 490u);
  const double fm_row_ms = 6 * 1000.0 / chained_hz;
  // A chained call falls on a 1 ms interrupt, so a row lasts 120 or 121 ms; over the minute none is lost.
  for (size_t i = 1; i < fm_rows.size(); ++i) ASSERT_NEAR(fm_rows[i] - fm_rows[i - 1], fm_row_ms, 1.6) << i;
  EXPECT_NEAR(fm_rows.back() - fm_rows.front(), fm_row_ms * double(fm_rows.size() - 1), 2.0);
  EXPECT_TRUE(ModPlaying);
  EXPECT_GT(ModRow + ModOrderPosition, 0);
}

TEST_F(ModTimer, RemovingTheTimerPutsTheChainBack) {
  RemoveModTimer();
  EXPECT_EQ(pc::pit::Divisor(), 0xFFFFu);
  uint16_t before = TickCount;
  pc::PassTime(pc::TicksFromMs(1000));
  EXPECT_NEAR(double(uint16_t(TickCount - before)), double(pc::kPitHz) / 65535.0, 1.0)
      << "the shell's handler is reached directly again";
  InstallModTimer();
}

}  // namespace
