// Whole runs of the program inside the test, on the built sample issue, so the machine can be inspected
// after the program has ended: the screen it leaves, the cursor, the vectors it put back.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>

#include "program/bank/bank.h"
#include "pc/core/clock.h"
#include "pc/core/interrupts.h"
#include "pc/chips/keyboard/keyboard.h"
#include "pc/host/host.h"
#include "pc/core/machine.h"
#include "pc/core/ports.h"
#include "pc/core/memory.h"
#include "pc/runtime/runtime.h"
#include "pc/chips/vga/vga.h"
#include "program/shell/shell.h"
#include "support/sample_issue.h"
#include "support/booted_machine.h"

namespace {

const std::filesystem::path kIssue = testsupport::SampleIssuePath();

// The reader leaves whatever screen is up: Esc, once a second.
void PressEscEverySecond() {
  pc::Schedule(pc::Now() + pc::TicksFromMs(1000), [] {
    pc::keyboard::Down(pc::keyboard::Key{0x01, false});
    pc::Schedule(pc::Now() + pc::TicksFromMs(30), [] { pc::keyboard::Up(pc::keyboard::Key{0x01, false}); });
    PressEscEverySecond();
  });
}

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kIssue)) << "build the sample issue first";
    issue_ = testsupport::ReadWholeFile(kIssue);
    ASSERT_TRUE(testsupport::AdoptIssueTable(issue_));
  }
  int Run(pc::MachineConfig config = {}) {
    pc::BootInfo info;
    info.program_path = kIssue.string();
    info.args = {"/nointro"};
    testsupport::BootMachine(config, info);
    pc::SetSpeed(pc::Speed::kFast);
    PressEscEverySecond();
    // A run that never ends fails the test instead of hanging it.
    pc::Schedule(pc::TicksFromMs(10 * 60 * 1000), [] { pc::RequestQuit(99); });
    boot_timer_ = pc::GetVector(0x08).target_type().hash_code();
    return pc::rt::RunProgram(ZebMain);
  }
  std::string issue_;
  size_t boot_timer_ = 0;
};

TEST_F(ProgramRun, NormalRunLeavesTheExitTextWithTheCursorBelowIt) {
  ASSERT_EQ(IssueTable.ExitText.size, 3360u);
  EXPECT_EQ(Run(), 0);
  // The exit text as stored, unscrambled, is what the screen shows.
  std::string cells = issue_.substr(issue_.size() - IssueTable.BankSize + IssueTable.ExitText.offset, 3360);
  Unscramble(reinterpret_cast<uint8_t*>(cells.data()), 3360);
  EXPECT_EQ(0, std::memcmp(pc::Ptr(pc::kTextVideoSeg, 0), cells.data(), 3360));
  EXPECT_EQ(pc::Peek8(0x40, 0x51), 21) << "cursor row (0-based)";
  EXPECT_EQ(pc::Peek8(0x40, 0x50), 0) << "cursor column (0-based)";
  EXPECT_EQ(pc::Peek8(0x40, 0x49), 3) << "text mode";
  EXPECT_EQ(pc::GetVector(0x08).target_type().hash_code(), boot_timer_) << "timer vector put back";
  EXPECT_TRUE(ScreenRestored);
}

TEST_F(ProgramRun, FatalRestoresTextModeAndEndsWithTheErrorCode) {
  pc::MachineConfig config;
  config.xms_kb = 312;
  EXPECT_EQ(Run(config), kFatalExitCode);
  EXPECT_EQ(FatalMessage, "This program requires 1 kb more XMS.");
  EXPECT_EQ(pc::Peek8(0x40, 0x49), 3);
  EXPECT_EQ(pc::GetVector(0x08).target_type().hash_code(), boot_timer_);
}

TEST_F(ProgramRun, EndScrollerRollsTheTextUpUntilAKeyStopsIt) {
  // This issue has no end scroller; let it roll the exit text.
  IssueTable.EndScrollerText = IssueTable.ExitText;
  int scrolled_frames = 0;
  uint16_t highest_start = 0;
  pc::host::SetRetraceHook([&] {
    pc::Out8(0x3D4, 0x0C);
    uint16_t start = uint16_t(pc::In8(0x3D5) << 8);
    pc::Out8(0x3D4, 0x0D);
    start |= pc::In8(0x3D5);
    if (start != 0) ++scrolled_frames;
    if (start > highest_start) highest_start = start;
  });
  EXPECT_EQ(Run(), 0);
  pc::host::SetRetraceHook(nullptr);
  EXPECT_GT(scrolled_frames, 0) << "the display start moved";
  EXPECT_EQ(highest_start % 80, 0) << "whole rows of 80 cells";
  // Rolling all 46 rows takes over four seconds; the reader's next Esc, a second later at most, ends it.
  EXPECT_LT(scrolled_frames, 2 * 70);
  EXPECT_EQ(pc::Peek8(0x40, 0x51), 21) << "the exit screen follows, cursor below its text";
}

}  // namespace
