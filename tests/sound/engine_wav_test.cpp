// The sound written to a file by the issue executable itself: --audio=FILE.wav under the headless front
// end, the same bytes on every fast run, as long as the run lasted, and a clear refusal of a file that
// cannot be written.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kIssue = fs::path(ZEB_BINARY_DIR) / "ZEB-29";

fs::path RunDir() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("zeb-wav-test-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int RunIssue(std::vector<std::string> args, std::string* err = nullptr) {
  fs::path err_path = RunDir() / "stderr.txt";
  pid_t pid = fork();
  if (pid == 0) {
    fs::current_path(RunDir());
    std::freopen("/dev/null", "wb", stdout);
    std::freopen(err_path.c_str(), "wb", stderr);
    std::vector<std::string> all = {kIssue.string(), "--video=none", "--speed=fast"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(kIssue.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (err) *err = Slurp(err_path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
