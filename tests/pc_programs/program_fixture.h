// A booted machine that runs our small terminal program (tests/programs/terminal_child.cpp) through DOS
// load-and-execute, with a scenario played at the retraces and a look at the screen while the child runs.
#pragma once
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontends/scenario/runner.h"
#include "frontends/scenario/script.h"
#include "pc/chips/keyboard/keyboard.h"
#include "pc/core/clock.h"
#include "pc/firmware/dos/child/sandbox.h"
#include "pc_dos/dos_fixture.h"
#include "support/files.h"

namespace programs_test {
using dos_test::kNameOff;
using dos_test::kScratchSeg;

const std::string kChild = std::string(ZEB_BINARY_DIR) + "/tests/programs/zeb-terminal-child";

struct ChildResult {
  pc::Regs regs;
  uint16_t code = 0xFFFF;  // what 4Dh hands out
  bool closed = false;     // the host closed the machine while the child ran
  std::string failures;    // the script's
};

class ProgramFixture : public dos_test::DosFixture {
 protected:
  void SetUp() override {
    DosFixture::SetUp();
    const char* path = std::getenv("PATH");
    saved_path_ = path ? std::optional<std::string>(path) : std::nullopt;
    const char* home = std::getenv("HOME");
    saved_home_ = home ? std::optional<std::string>(home) : std::nullopt;
    info_.programs = pc::ProgramPolicy::kYes;
    Boot();
    pc::Regs mode;
    mode.ax = 0x0003;
    pc::Int(0x10, mode);
  }
  void TearDown() override {
    pc::host::ClearHooks();
    Restore("PATH", saved_path_);
    Restore("HOME", saved_home_);
    DosFixture::TearDown();
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }

  // bubblewrap is looked for on PATH: a PATH without it is a host without a sandbox.
  void WithoutSandbox() { setenv("PATH", "/nonexistent", 1); }
  static bool SandboxHere() { return pc::dos::child::UsableSandbox().has_value(); }

  // 4B00h of our child with `tail`, `script` playing meanwhile; `look` is called while the child runs.
  ChildResult Exec(const std::string& tail, const std::string& script, std::function<void()> look = nullptr,
                   const std::string& program = kChild) {
    ChildResult run;
    std::string error;
    auto commands = frontends::scenario::ParseScript(script, error);
    EXPECT_TRUE(commands) << error;
    if (!commands) return run;
    frontends::scenario::Runner runner(*commands, [&](const std::string& m) { run.failures += m; });
    pc::host::SetRetraceHook([&] { runner.OnRetrace(); });
    if (look) pc::host::SetIdleHook(look);
    runner.Start();
    pc::Regs r = ExecCall(program, tail.empty() ? "" : " " + tail);
    try {
      run.regs = Call(r);
      pc::Regs code;
      code.ah = 0x4D;
      run.code = Call(code).ax;
    } catch (const pc::HostQuit&) {
      run.closed = true;
    }
    runner.Stop();
    pc::host::SetRetraceHook(nullptr);
    pc::host::SetIdleHook(nullptr);
    pc::keyboard::ReleaseAll();
    return run;
  }

  static std::string ScreenRow(int row) {
    std::string s;
    for (int c = 0; c < 80; ++c) s += char(pc::Peek8(pc::kTextVideoSeg, uint16_t(((row - 1) * 80 + c) * 2)));
    return s;
  }
  static bool ScreenHas(const std::string& text) {
    for (int row = 1; row <= 25; ++row)
      if (ScreenRow(row).find(text) != std::string::npos) return true;
    return false;
  }
  static std::vector<uint8_t> TextMemory() {
    const uint8_t* p = pc::Ptr(pc::kTextVideoSeg, 0);
    return std::vector<uint8_t>(p, p + 4000);
  }

  // Processes of this host whose command line holds `mark` (the argument our child was given).
  static int ProcessesWith(const std::string& mark) {
    int found = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (dirent* e = readdir(proc)) {
      if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
      std::string cmdline = testsupport::ReadWholeFile(std::string("/proc/") + e->d_name + "/cmdline");
      if (cmdline.find(mark) != std::string::npos) ++found;
    }
    closedir(proc);
    return found;
  }
  // Gone within a few seconds: a killed process may take a moment to leave the table.
  static bool GoneSoon(const std::string& mark) {
    for (int i = 0; i < 300; ++i) {
      if (ProcessesWith(mark) == 0) return true;
      timespec pause{0, 10'000'000};
      nanosleep(&pause, nullptr);
    }
    return false;
  }
  std::string Mark(const std::string& what) const {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : test)
      if (c == '/') c = '-';
    return "zeb-mark-" + what + "-" + test + "-" + std::to_string(getpid());
  }

  std::optional<std::string> saved_path_, saved_home_;
};

}  // namespace programs_test
