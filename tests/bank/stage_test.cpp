#include <gtest/gtest.h>

#include <vector>

#include "program/common/dos_memory.h"
#include "program/bank/stage.h"
#include "machine.h"

namespace {

using banktest::BootWith;
using banktest::FatalOf;

// The driver and DOS as the machine offers them.
class Stage : public ::testing::Test {
 protected:
  void Start(std::string_view options) {
    BootWith(options);
    previous_exit_ = pc::rt::ExitProc;
    XmsInit();
  }
  void TearDown() override {
    banktest::RunExitChainDownTo(previous_exit_);
    pc::Shutdown();
  }
  void NeedXms() {
    if (!XmsPresent()) GTEST_SKIP() << "no XMS driver in this machine yet";
  }
  pc::rt::ExitProcedure previous_exit_ = nullptr;
};

struct StartUpCase {
  const char* machine;
  const char* fatal;  // nullptr: the stage is allocated
};

class StageStartUp : public Stage, public ::testing::WithParamInterface<StartUpCase> {};

TEST_P(StageStartUp, ChecksTheDriverAndTheFreeMemory) {
  Start(GetParam().machine);
  if (GetParam().fatal == nullptr || std::string_view(GetParam().fatal) != "This program requires XMS.") NeedXms();
  if (GetParam().fatal == nullptr) {
    AllocateTextStage();
    EXPECT_NE(TextStage, 0);
  } else {
    EXPECT_EQ(FatalOf(AllocateTextStage), GetParam().fatal);
    EXPECT_EQ(TextStage, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(FreeKb, StageStartUp,
                         ::testing::Values(StartUpCase{"xms=none", "This program requires XMS."},
                                           StartUpCase{"xms=0", "This program requires 313 kb more XMS."},
                                           StartUpCase{"xms=300", "This program requires 13 kb more XMS."},
                                           StartUpCase{"xms=312", "This program requires 1 kb more XMS."},
                                           StartUpCase{"xms=313", nullptr}, StartUpCase{"xms=16384", nullptr}));

TEST_F(Stage, ExitProcedureFreesTheStageAndPutsThePreviousBack) {
  Start("xms=1000");
  NeedXms();
  AllocateTextStage();
  ASSERT_NE(TextStage, 0);
  EXPECT_EQ(XmsFreeKb(), 1000 - kTextStageKb);
  ASSERT_NE(pc::rt::ExitProc, previous_exit_);
  pc::rt::ExitProcedure ours = pc::rt::ExitProc;
  pc::rt::ExitProc = nullptr;
  ours();
  EXPECT_EQ(pc::rt::ExitProc, previous_exit_);
  EXPECT_EQ(TextStage, 0);
  EXPECT_EQ(XmsFreeKb(), 1000);
}

TEST_F(Stage, MoveRecordBothWays) {
  Start("");
  NeedXms();
  AllocateTextStage();
  const pc::FarPtr out{0, 0x3000}, back{0, 0x5000};
  for (uint32_t i = 0; i < 1000; ++i) pc::Ptr(out)[i] = uint8_t(i * 13 + 1);
  MoveToStage(out, 5000, 1000);
  EXPECT_EQ(MoveRecord.Length, 1000u);
  EXPECT_EQ(MoveRecord.SourceHandle, 0);
  EXPECT_EQ(MoveRecord.SourceOffset, 0x30000000u);  // segment word high, offset word low
  EXPECT_EQ(MoveRecord.DestHandle, TextStage);
  EXPECT_EQ(MoveRecord.DestOffset, 5000u);
  MoveFromStage(5000, back, 1000);
  EXPECT_EQ(MoveRecord.SourceHandle, TextStage);
  EXPECT_EQ(MoveRecord.DestHandle, 0);
  EXPECT_EQ(MoveRecord.DestOffset, 0x50000000u);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(pc::Ptr(back)[i], uint8_t(i * 13 + 1)) << i;
}

// A fetch that runs past the end of the stage brings what is inside and zeros for the rest; a slice
// put past its end is cut there, and nothing outside the block changes.
TEST_F(Stage, SlicesStayInsideTheStage) {
  Start("");
  NeedXms();
  AllocateTextStage();
  const pc::FarPtr buffer{0, 0x3000};
  std::fill_n(pc::Ptr(buffer), 400, uint8_t(0xEE));
  MoveToStage(buffer, kTextStageBytes - 100, 400);
  std::fill_n(pc::Ptr(buffer), 400, uint8_t(0x11));
  MoveFromStage(kTextStageBytes - 100, buffer, 400);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(pc::Ptr(buffer)[i], 0xEE) << i;
  for (int i = 100; i < 400; ++i) ASSERT_EQ(pc::Ptr(buffer)[i], 0) << i;
}

TEST_F(Stage, DosMemoryCalls) {
  Start("dosmem=640");
  if (!banktest::DosReady()) GTEST_SKIP() << "no DOS in this machine yet";
  uint16_t largest = DosMaxFree();
  ASSERT_GT(largest, 4096) << "WorkBuffer must fit on a default machine";
  ASSERT_LT(largest, 0xFFFF);
  EXPECT_TRUE(DosAlloc(uint16_t(largest + 1)).IsNull());
  pc::FarPtr block = DosAlloc(largest);
  ASSERT_FALSE(block.IsNull());
  EXPECT_EQ(block.off, 0);
  EXPECT_LT(DosMaxFree(), largest);
  EXPECT_TRUE(DosFree(block));
  EXPECT_EQ(DosMaxFree(), largest);
  EXPECT_FALSE(DosFree(pc::FarPtr{0, 0x0123})) << "no block starts there";
}

// Less conventional memory, a smaller largest block by the same amount.
TEST_F(Stage, DosMaxFreeFollowsTheMachine) {
  Start("dosmem=640");
  if (!banktest::DosReady()) GTEST_SKIP() << "no DOS in this machine yet";
  uint16_t full = DosMaxFree();
  pc::rt::ExitProcedure keep = previous_exit_;
  banktest::RunExitChainDownTo(keep);
  Start("dosmem=512");
  EXPECT_EQ(uint32_t(full) - DosMaxFree(), 128u * 64);
}

// The register conventions of every driver call, checked against a recording driver.
TEST(XmsCalls, RegisterConventions) {
  BootWith();
  std::vector<pc::Regs> calls;
  std::vector<uint8_t> move_seen;
  pc::Regs reply;
  pc::FarPtr driver = pc::MakeFarEntry([&](pc::Regs& r) {
    calls.push_back(r);
    if (r.ah == 0x0B) {
      const uint8_t* at = pc::Ptr(r.ds, r.si);
      move_seen.assign(at, at + 16);
    }
    r.ax = reply.ax;
    r.dx = reply.dx;
    r.bl = reply.bl;
  });
  pc::SetVector(0x2F, [&](pc::Regs& r) {
    if (r.ax == 0x4300) r.al = 0x80;
    if (r.ax == 0x4310) {
      r.es = driver.seg;
      r.bx = driver.off;
    }
  });
  XmsInit();
  ASSERT_TRUE(XmsPresent());
  XmsEntry();
  EXPECT_EQ(XmsDriver, driver);

  reply.ax = 400;
  reply.dx = 500;
  EXPECT_EQ(XmsFreeKb(), 500) << "total free, not the largest block";
  EXPECT_EQ(calls.back().ah, 0x08);

  reply.ax = 1;
  reply.dx = 0x1234;
  uint16_t handle = 0;
  XmsAlloc(313, handle);
  EXPECT_EQ(calls.back().ah, 0x09);
  EXPECT_EQ(calls.back().dx, 313);
  EXPECT_EQ(handle, 0x1234);
  reply.ax = 0;
  reply.dx = 0x0777;
  XmsAlloc(313, handle);
  EXPECT_EQ(handle, 0) << "a refused block is no handle";

  reply.ax = 1;
  EXPECT_TRUE(XmsRealloc(0x1234, 40));
  EXPECT_EQ(calls.back().ah, 0x0F);
  EXPECT_EQ(calls.back().bx, 40);
  EXPECT_EQ(calls.back().dx, 0x1234);

  XmsFree(0x1234);
  EXPECT_EQ(calls.back().ah, 0x0A);
  EXPECT_EQ(calls.back().dx, 0x1234);

  XmsMoveRecord move;
  move.Length = 0x00010002;
  move.SourceHandle = 0;
  move.SourceOffset = FarOffset(pc::FarPtr{0x0010, 0x2345});
  move.DestHandle = 0x1234;
  move.DestOffset = 0x00ABCDEF;
  XmsMove(move);
  EXPECT_EQ(calls.back().ah, 0x0B);
  const std::vector<uint8_t> layout = {0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x45, 0x23, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x00};
  EXPECT_EQ(move_seen, layout);

  // Enough in total but no block that large: the shortage is told against the largest block.
  reply.ax = 0;
  reply.dx = 320;
  EXPECT_EQ(FatalOf(AllocateTextStage), "This program requires 313 kb more XMS.");
  pc::rt::ExitProc = nullptr;
  pc::Shutdown();
}

}  // namespace
