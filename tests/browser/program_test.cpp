// The program item in a booted machine: nothing runs unless the reader allows it; what runs comes from
// a private scratch file, with the DOS side's environment, in a group of its own that goes when the
// magazine closes; nothing is left behind and nothing of the reader's is touched.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "program/common/dos_memory.h"
#include "program/bank/bank.h"
#include "program/browser/program.h"
#include "program/display/display.h"
#include "pc/core/clock.h"
#include "pc/host/host.h"
#include "pc/chips/keyboard/keyboard.h"
#include "pc/core/machine.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"
#include "program/shell/shell.h"
#include "support/fatal.h"
#include "support/files.h"
#include "support/booted_machine.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadWholeFile;

class ProgramItem : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    scratch_ = std::make_unique<testsupport::TempFolder>("zeb-program");
    dir_ = scratch_->Path();
    fs::current_path(dir_);
    setenv("ZEB_TEST_SECRET", "hunter2", 1);
    // These programs leave their findings in the current folder, which only a program with the reader's
    // rights can do: no bubblewrap on this PATH (tests/pc_programs runs them in the sandbox).
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", "/nonexistent", 1);
  }
  void TearDown() override {
    if (booted_) {
      pc::rt::Close(ProgramFile);
      pc::Shutdown();
    }
    unsetenv("ZEB_TEST_SECRET");
    setenv("PATH", saved_path_.c_str(), 1);
    fs::current_path(old_);
    scratch_.reset();
  }
  void Boot(pc::ProgramPolicy policy) {
    pc::BootInfo info;
    info.programs = policy;
    info.environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "DOSSIDE=yes"};
    testsupport::BootMachine(pc::MachineConfig{}, info);
    booted_ = true;
    WorkBuffer = DosAlloc(4096);
    ASSERT_FALSE(WorkBuffer.IsNull());
  }
  // A bank that is the program, scrambled; the file stands at its first byte.
  void Bank(std::string program) {
    Unscramble(reinterpret_cast<uint8_t*>(program.data()), uint32_t(program.size()));
    std::ofstream("BANK.BIN", std::ios::binary) << program;
    ASSERT_TRUE(pc::rt::Reset(ProgramFile, "BANK.BIN", pc::rt::FileMode::kReadOnly));
    BankBase = 0;
    IssueTable.BankSize = uint32_t(program.size());
    SeekBank(0);
  }
  // What Fatal was called with, "quit" when the host closed the machine, or empty when RunProgram came back.
  std::string Run(uint32_t size) {
    std::string fatal;
    try {
      fatal = testsupport::FatalOf([&] { RunProgram(size, "Demo tool"); });
    } catch (const pc::HostQuit&) {
      return "quit";
    }
    return fatal == "(no Fatal)" ? "" : fatal;
  }
  // The reader's key press, a moment into the question.
  static void PressLater(const char* name) {
    pc::keyboard::Key key = *pc::keyboard::KeyByName(name);
    pc::Schedule(pc::Now() + pc::TicksFromMs(100), [key] { pc::keyboard::Down(key); });
    pc::Schedule(pc::Now() + pc::TicksFromMs(150), [key] { pc::keyboard::Up(key); });
  }
  // The folder's entries but the bank.
  size_t Leftovers() const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != "BANK.BIN" && e.path().extension() != ".txt") ++n;
    return n;
  }

  std::unique_ptr<testsupport::TempFolder> scratch_;
  fs::path dir_, old_;
  std::string saved_path_;
  bool booted_ = false;
};

// Records where it ran from, the permissions of its file and folder, its environment and its process
// group; PATH is the DOS side's, so only the shell's own commands and full paths work.
std::string Recorder(size_t length) {
  std::string s =
      "#!/bin/sh\n"
      "echo \"$0\" > path.txt\n"
      "/usr/bin/stat -c %a \"$0\" \"${0%/*}\" > mode.txt\n"
      "export -p > env.txt\n"
      "read -r stat < /proc/$$/stat; echo \"$stat\" > stat.txt\n"
      "echo \"[$*]\" > args.txt\n"
      "#";
  s += std::string(length - s.size() - 1, 'x');
  s += '\n';
  return s;
}

TEST_F(ProgramItem, AllowedItRunsFromAPrivateScratchFileWithTheDosEnvironmentAndLeavesNothing) {
  Boot(pc::ProgramPolicy::kYes);
  std::ofstream("zeb-temp.exe") << "the reader's own file";
  for (size_t length : {size_t(200), size_t(64001)}) {
    Bank(Recorder(length));
    EXPECT_EQ(Run(uint32_t(length)), "") << length;
    fs::path ran = ReadWholeFile("path.txt").substr(0, ReadWholeFile("path.txt").size() - 1);
    EXPECT_NE(ran.parent_path(), dir_) << "never among the reader's files";
    EXPECT_EQ(ran.parent_path().parent_path(), fs::temp_directory_path());
    EXPECT_EQ(ReadWholeFile("mode.txt"), "700\n700\n") << "the file and its folder are the reader's alone";
    EXPECT_FALSE(fs::exists(ran)) << "the scratch file goes";
    EXPECT_EQ(ReadWholeFile("args.txt"), "[]\n");
    std::string env = ReadWholeFile("env.txt");
    EXPECT_NE(env.find("DOSSIDE"), std::string::npos) << env;
    EXPECT_EQ(env.find("hunter2"), std::string::npos) << "the host's environment stays out: " << env;
    // /proc/PID/stat: pid (comm) state ppid pgrp ...
    std::string stat = ReadWholeFile("stat.txt");
    std::string after = stat.substr(stat.rfind(')') + 2);
    int ppid = 0, pgrp = 0;
    char state = 0;
    ASSERT_EQ(std::sscanf(after.c_str(), "%c %d %d", &state, &ppid, &pgrp), 3);
    EXPECT_EQ(pgrp, std::stoi(stat)) << "a process group of its own";
    EXPECT_NE(pgrp, getpgrp());
    pc::rt::Close(ProgramFile);
  }
  EXPECT_EQ(ReadWholeFile("zeb-temp.exe"), "the reader's own file");
  EXPECT_EQ(Leftovers(), 1u);
}

TEST_F(ProgramItem, RefusedOrNotAskedNothingRunsAndTheMagazineGoesOn) {
  struct Case {
    pc::ProgramPolicy policy;
    const char* key;  // pressed at the question
  };
  for (Case c : {Case{pc::ProgramPolicy::kNo, nullptr}, Case{pc::ProgramPolicy::kAsk, "Enter"},
                 Case{pc::ProgramPolicy::kAsk, "n"}, Case{pc::ProgramPolicy::kAsk, "Esc"}}) {
    Boot(c.policy);
    Bank(Recorder(200));
    if (c.key) PressLater(c.key);
    EXPECT_EQ(Run(200), "") << (c.key ? c.key : "no");
    EXPECT_FALSE(fs::exists("path.txt")) << (c.key ? c.key : "no");
    EXPECT_EQ(Leftovers(), 0u);
    pc::rt::Close(ProgramFile);
    pc::Shutdown();
    booted_ = false;
  }
}

TEST_F(ProgramItem, TheQuestionNamesTheItemAndYRunsIt) {
  Boot(pc::ProgramPolicy::kAsk);
  Bank(Recorder(200));
  std::string seen;
  pc::Schedule(pc::Now() + pc::TicksFromMs(50), [&seen] {
    for (int i = 0; i < 4000; i += 2) seen += char(pc::Peek8(0xB800, uint16_t(i)));
  });
  PressLater("y");
  EXPECT_EQ(Run(200), "");
  EXPECT_TRUE(fs::exists("path.txt"));
  EXPECT_NE(seen.find("Demo tool"), std::string::npos) << seen;
  EXPECT_NE(seen.find("200 bytes"), std::string::npos) << seen;
  EXPECT_NE(seen.find("with your"), std::string::npos) << seen;
}

TEST_F(ProgramItem, ClosingTheMagazineEndsAProgramThatIgnoresTheRequest) {
  Boot(pc::ProgramPolicy::kYes);
  std::string script =
      "#!/bin/sh\n"
      "trap '' TERM\n"
      "echo \"$0\" > path.txt\n"
      "echo $$ > pid.txt\n"
      "/bin/sleep 60 &\n"
      "echo $! > grandchild.txt\n"
      "while :; do :; done\n";
  Bank(script);
  pc::Schedule(pc::Now() + pc::TicksFromMs(300), [] { pc::RequestQuit(0); });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(uint32_t(script.size())), "quit");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_TRUE(fs::exists("pid.txt"));
  pid_t pid = std::stoi(ReadWholeFile("pid.txt"));
  EXPECT_NE(kill(pid, 0), 0) << "the child is gone";
  ASSERT_TRUE(fs::exists("grandchild.txt"));
  pid_t grandchild = std::stoi(ReadWholeFile("grandchild.txt"));
  // Its parent gone, the grandchild would be reaped by init; until then it may linger as a zombie.
  std::string state;
  for (int i = 0; i < 100; ++i) {
    std::string line = ReadWholeFile("/proc/" + std::to_string(grandchild) + "/stat");
    state = line.empty() ? "gone" : line.substr(line.rfind(')') + 2, 1);
    if (state == "gone" || state == "Z") break;
    usleep(10000);
  }
  EXPECT_TRUE(state == "gone" || state == "Z") << "what the program started goes with it: " << state;
  pc::rt::Close(ProgramFile);
  pc::Shutdown();
  booted_ = false;
  fs::path ran = ReadWholeFile("path.txt").substr(0, ReadWholeFile("path.txt").size() - 1);
  EXPECT_FALSE(fs::exists(ran.parent_path())) << "the scratch folder goes on every way out";
}

TEST_F(ProgramItem, NoByteOfWhatTheProgramWritesReachesTheHost) {
  Boot(pc::ProgramPolicy::kYes);
  std::string written;
  pc::host::SetOutputSink([&written](int, std::string_view bytes) { written += bytes; });
  std::string seen;
  pc::host::SetIdleHook([&seen] {
    std::string screen;
    for (int i = 0; i < 4000; i += 2) screen += char(pc::Peek8(0xB800, uint16_t(i)));
    if (screen.find("hi") != std::string::npos) seen = screen;
  });
  std::string script = "#!/bin/sh\nprintf 'hi\\033]0;PWN\\007\\n'\nprintf 'err\\n' >&2\n/bin/sleep 0.3\n";
  Bank(script);
  EXPECT_EQ(Run(uint32_t(script.size())), "");
  pc::host::ClearHooks();
  // Both its streams go to its own terminal, on the machine's screen; the title it set is that terminal's.
  EXPECT_EQ(written, "");
  EXPECT_EQ(seen.substr(0, 2), "hi") << seen;
  EXPECT_EQ(seen.substr(80, 3), "err") << seen;
  EXPECT_EQ(seen.find("PWN"), std::string::npos);
}

TEST_F(ProgramItem, NoScratchFolderToBeHadIsAProgramThatCannotStart) {
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  setenv("TMPDIR", (dir_ / "missing").c_str(), 1);
  Boot(pc::ProgramPolicy::kYes);
  Bank(Recorder(200));
  EXPECT_EQ(Run(200), "") << "the magazine goes on";
  EXPECT_FALSE(fs::exists("path.txt"));
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
}

TEST_F(ProgramItem, TheTextScreenComesBackWhateverModeWasLeft) {
  Boot(pc::ProgramPolicy::kYes);
  Bank(Recorder(200));
  SetGraphicsMode();
  ASSERT_EQ(pc::Peek8(0x40, 0x49), 0x13);
  EXPECT_EQ(Run(200), "");
  EXPECT_EQ(pc::Peek8(0x40, 0x49), 3);
}

TEST_F(ProgramItem, ABankCutShortIsAReadErrorAndLeavesNoScratchFile) {
  Boot(pc::ProgramPolicy::kYes);
  Bank(Recorder(200));
  EXPECT_EQ(Run(1000), "File Read Error");
  EXPECT_EQ(Leftovers(), 0u);
}

}  // namespace
