#include <gtest/gtest.h>

#include "program/display/display.h"
#include "pc/core/clock.h"
#include "pc/runtime/console.h"
#include "pc/host/host.h"
#include "pc/core/machine.h"
#include "pc/core/ports.h"
#include "pc/runtime/runtime.h"
#include "program/services/fade.h"
#include "program/shell/handlers.h"
#include "program/shell/shell.h"
#include "support/timer_50hz.h"
#include "support/booted_machine.h"

namespace {

int Chores = 0;
void CountChore() { ++Chores; }

// The timer at 50 ticks a second with the shell's handler on it, the display's 70 retraces a second.
class FadeWait : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::BootMachine();
    pc::SetSpeed(pc::Speed::kFast);
    pc::con::Init();
    DisplayInit();
    ShellInit();
    InstallTimerHandler();
    testsupport::SetTimerTo50Hz();
    WorkPalette.fill(63);
    Chores = 0;
    FadeStep = 0;
  }
  void TearDown() override {
    RestoreTimerVector();
    pc::rt::ExitProc = nullptr;
    pc::Shutdown();
  }
};

TEST_F(FadeWait, ReturnsOnTheTickThatEndsTheFade) {
  struct Case {
    int16_t from, step, to;
    uint16_t ticks;
  };
  const Case cases[] = {{64, -4, 2, 16}, {64, -2, 2, 31}, {2, 4, 64, 16}, {64, -1, 2, 62}, {2, -4, 2, 1}};
  for (const Case& c : cases) {
    FadeLevel = c.from;
    TickCount = 0;
    FadeAndWait(c.step);
    EXPECT_EQ(FadeLevel, c.to) << c.from << " by " << c.step;
    EXPECT_EQ(FadeStep, 0) << c.from << " by " << c.step;
    EXPECT_EQ(TickCount, c.ticks) << c.from << " by " << c.step;
  }
}

TEST_F(FadeWait, ChoreRunsAfterEveryLevelShown) {
  FadeLevel = 64;
  TickCount = 0;
  FadeAndWait(-2, CountChore);
  EXPECT_EQ(FadeLevel, 2);
  EXPECT_EQ(TickCount, 31);
  // 31 ticks at 50 a second are some 43 frames at 70: one chore each.
  EXPECT_GE(Chores, 43);
  EXPECT_LE(Chores, 45);
}

TEST_F(FadeWait, ScreenAlreadyDarkShowsItOnceWhenThereIsAChore) {
  FadeLevel = 2;
  FadeAndWait(-4, CountChore);
  EXPECT_EQ(Chores, 1);
  EXPECT_EQ(FadeLevel, 2);
}

}  // namespace
