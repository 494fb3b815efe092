// Real speed: the machine may run ahead of the wall clock by its lead and sleeps only when it is further
// ahead; CatchUpWithWall brings it back to a given distance. The host's wait hook stands in for the sleep,
// so every sleep the clock asks for is seen together with its length.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "pc/core/clock.h"
#include "pc/host/host.h"

namespace {

using namespace std::chrono_literals;

class Pacing : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetClock(0);
    pc::host::SetWaitHook([this](uint64_t wait_us) {
      waits.push_back(wait_us);
      std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
    });
  }
  void TearDown() override {
    pc::host::SetWaitHook(nullptr);
    pc::SetMaxLead(10ms);
    pc::SetSpeed(pc::Speed::kFast);
  }
  std::vector<uint64_t> waits;
};

TEST_F(Pacing, SleepsOnlyWhenFurtherAheadThanTheLead) {
  for (auto lead : {10ms, 40ms}) {
    waits.clear();
    pc::SetMaxLead(lead);
    pc::SetSpeed(pc::Speed::kReal);
    auto start = std::chrono::steady_clock::now();
    for (int ms = 0; ms < 400; ++ms) pc::PassTime(pc::TicksFromMs(1));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 400ms - lead - 2ms) << "the wall clock keeps the machine's pace";
    ASSERT_FALSE(waits.empty());
    // Each sleep starts more than a lead ahead, and a lead's worth of time passes between two of them.
    for (uint64_t w : waits) EXPECT_GE(w, uint64_t(std::chrono::microseconds(lead).count())) << lead.count();
    EXPECT_LE(waits.size(), 400ms / lead + 1) << lead.count();
  }
}

// A host that gives control back at once (input came and waits to be read) is not asked again at every
// step: each early return lets the machine run on a lead's worth.
TEST_F(Pacing, AWaitEndedEarlyLetsTheMachineRunOnALead) {
  int returned_at_once = 0;
  pc::host::SetWaitHook([&](uint64_t) { ++returned_at_once; });
  pc::SetMaxLead(20ms);
  pc::SetSpeed(pc::Speed::kReal);
  for (int ms = 0; ms < 400; ++ms) pc::PassTime(pc::TicksFromMs(1));
  EXPECT_GE(returned_at_once, 1);
  EXPECT_LE(returned_at_once, 400 / 20 + 1);
}

TEST_F(Pacing, CatchingUpSleepsTheMachineBackToTheDistanceAsked) {
  pc::SetMaxLead(200ms);
  pc::SetSpeed(pc::Speed::kReal);
  pc::PassTime(pc::TicksFromMs(120));
  EXPECT_TRUE(waits.empty()) << "within the lead";
  auto start = std::chrono::steady_clock::now();
  pc::CatchUpWithWall(20ms);
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_GT(waits[0], 50000u);
  EXPECT_LE(waits[0], 100000u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(waits[0]));
  pc::CatchUpWithWall(20ms);
  EXPECT_EQ(waits.size(), 1u) << "already that close";

  pc::SetSpeed(pc::Speed::kFast);
  pc::PassTime(pc::TicksFromMs(500));
  pc::CatchUpWithWall(0ms);
  EXPECT_EQ(waits.size(), 1u) << "fast speed never waits for the wall";
}

TEST_F(Pacing, AheadOfWallSaysHowFarTheMachineLeads) {
  pc::SetMaxLead(200ms);
  pc::SetSpeed(pc::Speed::kReal);
  EXPECT_LE(pc::AheadOfWall(), 1ms) << "at the start, the machine is where the wall clock is";
  pc::PassTime(pc::TicksFromMs(120));
  EXPECT_GT(pc::AheadOfWall(), 60ms);
  EXPECT_LE(pc::AheadOfWall(), 120ms);
  pc::CatchUpWithWall(20ms);
  EXPECT_LE(pc::AheadOfWall(), 20ms);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(pc::AheadOfWall(), 0ms) << "behind the wall is not ahead";

  pc::SetSpeed(pc::Speed::kFast);
  pc::PassTime(pc::TicksFromMs(500));
  EXPECT_EQ(pc::AheadOfWall(), 0ms) << "fast speed keeps no pace";
}

}  // namespace
