#include <chrono>
#include <cstdlib>

#include "dos_fixture.h"
#include "pc/core/clock.h"

namespace dos_test {
namespace {

class DosClock : public DosFixture {};

TEST_F(DosClock, TimeAndDateRunFromTheBootStartOnTheVirtualClock) {
  info_.start = pc::DateTime{2026, 12, 31, 23, 59, 58};
  Boot();
  pc::Regs r;
  r.ah = 0x2C;
  r = Call(r);
  EXPECT_EQ(r.ch, 23);
  EXPECT_EQ(r.cl, 59);
  EXPECT_EQ(r.dh, 58);
  EXPECT_EQ(r.dl, 0);

  pc::PassTime(pc::TicksFromMs(2370));
  r = pc::Regs{};
  r.ah = 0x2C;
  r = Call(r);
  EXPECT_EQ(r.ch, 0);
  EXPECT_EQ(r.cl, 0);
  EXPECT_EQ(r.dh, 0);
  EXPECT_EQ(r.dl, 36) << "hundredths run too (2.37 s less the tick's rounding)";
  r = pc::Regs{};
  r.ah = 0x2A;
  r = Call(r);
  EXPECT_EQ(r.cx, 2027);
  EXPECT_EQ(r.dh, 1);
  EXPECT_EQ(r.dl, 1);
  EXPECT_EQ(r.al, 5) << "1 January 2027 is a Friday";
}

TEST_F(DosClock, VersionIsFive) {
  Boot();
  pc::Regs r;
  r.ah = 0x30;
  r = Call(r);
  EXPECT_EQ(r.al, 5);
  EXPECT_EQ(r.ah, 0);
}

class DosExec : public DosFixture {
 protected:
  void SetUp() override {
    DosFixture::SetUp();
    info_.programs = pc::ProgramPolicy::kYes;
    Boot();
    // The host's own files are these children's to see, as a program with the reader's rights sees them:
    // no bubblewrap on this PATH (the sandbox has its tests in tests/pc_programs).
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", "/nonexistent", 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    DosFixture::TearDown();
  }
  std::string saved_path_;
  // 4B00h with the path and the tail in scratch memory, then 4Dh.
  static pc::Regs Exec(const std::string& path, const std::string& tail, uint16_t* return_code) {
    pc::Regs r = Call(ExecCall(path, tail));
    pc::Regs code;
    code.ah = 0x4D;
    *return_code = Call(code).ax;
    return r;
  }
};

TEST_F(DosExec, ReturnCodesOfHostPrograms) {
  uint16_t code = 0xFFFF;
  EXPECT_FALSE(Exec("/bin/true", "", &code).cf);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(Exec("/bin/false", "", &code).cf);
  EXPECT_EQ(code, 1);
  pc::Regs again;
  again.ah = 0x4D;
  EXPECT_EQ(Call(again).ax, 0) << "the code is handed out once";
}

TEST_F(DosExec, TheCommandTailBecomesTheArguments) {
  uint16_t code = 0xFFFF;
  EXPECT_FALSE(Exec("/usr/bin/test", " 5 -eq 5", &code).cf);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(Exec("/usr/bin/test", " 5  -eq 6", &code).cf);
  EXPECT_EQ(code, 1);
}

TEST_F(DosExec, AMissingProgramIsAnError) {
  uint16_t code = 0;
  pc::Regs r = Exec("NOPROG.EXE", "", &code);
  EXPECT_TRUE(r.cf);
  EXPECT_EQ(r.ax, 2);
  r = Exec("NODIR\\NOPROG.EXE", "", &code);
  EXPECT_TRUE(r.cf);
  EXPECT_EQ(r.ax, 3);
}

TEST_F(DosExec, AFileTheProgramWroteRuns) {
  MakeHostFile("zeb-temp.exe", "#!/bin/sh\nexit 7\n");
  uint16_t code = 0;
  EXPECT_FALSE(Exec("ZEB-TEMP.EXE", "", &code).cf);
  EXPECT_EQ(code, 7);
}

// The child runs until the host, called while it waits, lets it go: only the order of events is judged,
// so a loaded machine that stretches every pause cannot fail it. Never let go, the child gives up (code 3).
TEST_F(DosExec, TheClockAndTheHostGoOnWhileTheChildRuns) {
  const std::string released = (directory_ / "released").string();
  MakeHostFile("zeb-hold.exe", "#!/bin/sh\nn=0\nwhile [ $n -lt 3000 ]; do\n  [ -e '" + released +
                                   "' ] && exit 0\n  sleep 0.01\n  n=$((n+1))\ndone\nexit 3\n");
  using Wall = std::chrono::steady_clock;
  int idles = 0;
  Wall::time_point first_wall;
  bool let_go = false;
  pc::Ticks first_clock = 0, clock_at_release = 0;
  pc::host::SetIdleHook([&] {
    if (++idles == 1) first_wall = Wall::now(), first_clock = pc::Now();
    if (!let_go && idles >= 3 && Wall::now() - first_wall >= std::chrono::milliseconds(200)) {
      let_go = true;
      clock_at_release = pc::Now();
      MakeHostFile(released, "");
    }
  });
  pc::Ticks before = pc::Now();
  uint16_t code = 0xFFFF;
  EXPECT_FALSE(Exec("ZEB-HOLD.EXE", "", &code).cf);
  pc::host::SetIdleHook(nullptr);
  EXPECT_EQ(code, 0) << "the host was never called often enough to let the child go";
  EXPECT_GT(clock_at_release, first_clock) << "the clock stood still while the child ran";
  EXPECT_GE(pc::Now() - before, pc::TicksFromMs(200));
  EXPECT_GE(idles, 2);
}

}  // namespace
}  // namespace dos_test
