#include <gtest/gtest.h>

#include <vector>

#include "program/shell/handlers.h"
#include "program/shell/shell.h"

namespace {

class HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FadeLevel = 64;
    FadeStep = 0;
    TickCount = 0;
    Paused = false;
    KeyHeld.fill(false);
    ChannelLevels.fill(0);
  }
  void Feed(std::vector<uint8_t> bytes) {
    for (uint8_t b : bytes) KeyboardByte(b);
  }
};

TEST_F(HandlerTest, FadeOutFrom64ByTwoEndsAtTwoAfter31Ticks) {
  FadeStep = -2;
  int ticks = 0;
  while (FadeStep != 0) {
    TimerTick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 31);
  EXPECT_EQ(FadeLevel, 2);
}

TEST_F(HandlerTest, FadeInStopsAt64) {
  FadeLevel = 2;
  FadeStep = 4;
  for (int i = 0; i < 15; ++i) TimerTick();
  EXPECT_EQ(FadeLevel, 62);
  EXPECT_EQ(FadeStep, 4);
  TimerTick();
  EXPECT_EQ(FadeLevel, 64);
  EXPECT_EQ(FadeStep, 0);
}

TEST_F(HandlerTest, TickCountWrapsAt24576AndStandsStillWhilePaused) {
  TickCount = 24575;
  TimerTick();
  EXPECT_EQ(TickCount, 0);
  Paused = true;
  TimerTick();
  EXPECT_EQ(TickCount, 0);
}

TEST_F(HandlerTest, ChannelLevelsFallByEightNotBelowZero) {
  ChannelLevels = {0, 3, 8, 9, 200, 7, 16, 1, 255};
  TimerTick();
  std::array<uint8_t, 9> expected = {0, 0, 0, 1, 192, 0, 8, 0, 247};
  EXPECT_EQ(ChannelLevels, expected);
}

TEST_F(HandlerTest, HeldKeysFollowMakeAndBreakIncludingGreyKeys) {
  Feed({0x48});
  EXPECT_TRUE(KeyHeld[HeldUp]);
  Feed({0xE0, 0xC8});
  EXPECT_FALSE(KeyHeld[HeldUp]);
  Feed({0xE0, 0x51, 0x01, 0x39});
  EXPECT_TRUE(KeyHeld[HeldPgDn]);
  EXPECT_TRUE(KeyHeld[HeldEsc]);
  EXPECT_TRUE(KeyHeld[HeldSpace]);
  Feed({0x1E});  // 'A' is not watched
  int held = 0;
  for (bool k : KeyHeld) held += k;
  EXPECT_EQ(held, 3);
}

TEST_F(HandlerTest, PauseSequencePausesAndOrdinaryKeyResumes) {
  Feed({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
  EXPECT_TRUE(Paused);
  struct Case {
    uint8_t code;
    bool resumes;
  };
  const Case cases[] = {{0x2A, false}, {0x36, false}, {0x1D, false}, {0x38, false}, {0x3A, false},
                        {0x45, false}, {0x46, false}, {0xB9, false}, {0xE0, false}, {0x39, true}};
  for (const Case& c : cases) {
    Paused = true;
    KeyboardByte(c.code);
    EXPECT_EQ(Paused, !c.resumes) << "code " << int(c.code);
  }
}

TEST_F(HandlerTest, CtrlNumLockAloneIsNotPause) {
  Feed({0x1D, 0x45, 0xC5, 0x9D});
  EXPECT_FALSE(Paused);
}

}  // namespace
