// The program item in a booted machine: the program read from the bank in chunks, written to the scratch
// file, run, and the scratch file gone afterwards, whatever stood in its place before.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bank/bank.h"
#include "bank/stage.h"
#include "browser/program.h"
#include "display/display.h"
#include "pc/machine.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"
#include "shell/shell.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ProgramItem : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    char pattern[] = "/tmp/zeb-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    pc::Boot(pc::MachineConfig{}, pc::BootInfo{});
    WorkBuffer = DosAlloc(4096);
    ASSERT_FALSE(WorkBuffer.IsNull());
  }
  void TearDown() override {
    pc::rt::Close(ProgramFile);
    pc::Shutdown();
    fs::current_path(old_);
    fs::remove_all(dir_);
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
  // What Fatal was called with, or empty when RunProgram came back.
  std::string Run(uint32_t size) {
    FatalMessage.clear();
    try {
      RunProgram(size);
    } catch (const pc::rt::HaltRequest&) {
      return FatalMessage;
    }
    return {};
  }

  fs::path dir_, old_;
};

// A script that reports its own permissions and size, padded with a comment to the given length.
std::string Script(size_t length) {
  std::string s =
      "#!/bin/sh\n"
      "stat -c %a zeb-temp.exe > mode.txt\n"
      "wc -c < zeb-temp.exe > size.txt\n"
      "echo \"[$*]\" > args.txt\n"
      "#";
  s += std::string(length - s.size() - 1, 'x');
  s += '\n';
  return s;
}

TEST_F(ProgramItem, WholeProgramsOfOneAndTwoChunksRunAndLeaveNothing) {
  for (size_t length : {size_t(64000), size_t(64001), size_t(130000)}) {
    Bank(Script(length));
    EXPECT_EQ(Run(uint32_t(length)), "") << length;
    EXPECT_EQ(std::stoul(Slurp("size.txt")), length);
    EXPECT_EQ(Slurp("mode.txt"), "700\n") << "the scratch file is its owner's alone";
    EXPECT_EQ(Slurp("args.txt"), "[]\n") << "an empty command line";
    EXPECT_FALSE(fs::exists(fs::symlink_status("zeb-temp.exe")));
    pc::rt::Close(ProgramFile);
  }
}

TEST_F(ProgramItem, WhateverStoodInItsPlaceIsReplacedNotWrittenThrough) {
  std::ofstream("other.txt") << "keep me";
  chmod("other.txt", 0644);
  fs::create_symlink(dir_ / "other.txt", "zeb-temp.exe");
  Bank(Script(200));
  EXPECT_EQ(Run(200), "");
  EXPECT_EQ(Slurp("other.txt"), "keep me");
  EXPECT_EQ(Slurp("mode.txt"), "700\n");
  pc::rt::Close(ProgramFile);

  // A read-only leftover of a run that stopped half-way.
  std::ofstream("zeb-temp.exe") << "old";
  chmod("zeb-temp.exe", 0444);
  Bank(Script(300));
  EXPECT_EQ(Run(300), "");
  EXPECT_EQ(std::stoul(Slurp("size.txt")), 300u);
  EXPECT_FALSE(fs::exists("zeb-temp.exe"));
}

TEST_F(ProgramItem, AProgramThatCannotStartChangesNothingAndIsDeleted) {
  Bank(std::string(500, '\x07'));
  EXPECT_EQ(Run(500), "");
  EXPECT_FALSE(fs::exists("zeb-temp.exe"));
}

TEST_F(ProgramItem, TheTextScreenComesBackWhateverModeWasLeft) {
  Bank(Script(200));
  SetGraphicsMode();
  ASSERT_EQ(pc::Peek8(0x40, 0x49), 0x13);
  EXPECT_EQ(Run(200), "");
  EXPECT_EQ(pc::Peek8(0x40, 0x49), 3);
}

TEST_F(ProgramItem, ABankCutShortIsAReadErrorAndLeavesNoScratchFile) {
  Bank(Script(200));
  EXPECT_EQ(Run(1000), "File Read Error");
  EXPECT_FALSE(fs::exists("zeb-temp.exe"));
}

TEST_F(ProgramItem, AFolderThatTakesNoFileIsAWriteError) {
  Bank(Script(200));
  fs::create_directory("zeb-temp.exe");  // neither removable as a file nor creatable
  EXPECT_EQ(Run(200), "File Write Error");
  fs::remove("zeb-temp.exe");
}

}  // namespace
