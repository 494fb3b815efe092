// The sound written to a file by the issue executable itself: --audio=FILE.wav under the headless front
// end, the same bytes on every fast run, as long as the run lasted, and a clear refusal of a file that
// cannot be written.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kIssue = fs::path(ZEB_BINARY_DIR) / "ZEB-29";

fs::path RunDir() {
  static testsupport::TempFolder dir("zeb-wav-test");
  return dir.Path();
}

std::string Slurp(const fs::path& path) { return testsupport::ReadWholeFile(path); }

int RunIssue(std::vector<std::string> args, std::string* err = nullptr) {
  std::vector<std::string> all = {"--video=none", "--speed=fast"};
  all.insert(all.end(), args.begin(), args.end());
  testsupport::ChildRun run = testsupport::RunChild(kIssue, all, std::chrono::seconds(120), {RunDir()});
  if (err) *err = run.err;
  return run.status;
}

uint32_t Le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24);
}

TEST(EngineWav, TwoFastRunsWriteTheSameFileOfTheRunsLength) {
  if (!fs::exists(kIssue)) GTEST_SKIP() << "the sample issue is not built";
  std::ofstream(RunDir() / "three-seconds.txt") << "wait 3s\nquit\n";
  ASSERT_EQ(RunIssue({"--audio=first.wav", "--script=three-seconds.txt", "/nointro"}), 0);
  ASSERT_EQ(RunIssue({"--audio=second.wav", "--script=three-seconds.txt", "/nointro"}), 0);
  std::string first = Slurp(RunDir() / "first.wav"), second = Slurp(RunDir() / "second.wav");
  ASSERT_GE(first.size(), 44u);
  EXPECT_EQ(first.substr(0, 4), "RIFF");
  EXPECT_EQ(first.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le32(first, 24), 48000u);
  EXPECT_EQ(Le32(first, 40) + 44, first.size());
  EXPECT_EQ(Le32(first, 4) + 8, first.size());
  // The script's three seconds after start-up, and the run's start-up before them.
  double seconds = double(Le32(first, 40)) / 2 / 48000;
  EXPECT_GE(seconds, 3.0);
  EXPECT_LT(seconds, 10.0);
  EXPECT_TRUE(first == second);
}

TEST(EngineWav, AFileThatCannotBeWrittenIsRefusedByName) {
  if (!fs::exists(kIssue)) GTEST_SKIP() << "the sample issue is not built";
  std::string err;
  EXPECT_EQ(RunIssue({"--audio=no-such-folder/x.wav"}, &err), 2);
  EXPECT_NE(err.find("no-such-folder/x.wav"), std::string::npos) << err;
}

}  // namespace
