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

using testsupport::ReadWholeFile;

int RunIssue(std::vector<std::string> args, std::string* err = nullptr) {
  std::vector<std::string> all = {"--video=none", "--speed=fast"};
  all.insert(all.end(), args.begin(), args.end());
  testsupport::ChildRun run = testsupport::RunChild(kIssue, all, std::chrono::seconds(120), {.directory = RunDir()});
  if (err) *err = run.err;
  return run.status;
}

uint32_t Le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 |
                  uint32_t(uint8_t(b[at + 3])) << 24);
}

TEST(EngineWav, TwoFastRunsWriteTheSameFileOfTheRunsLength) {
  if (!fs::exists(kIssue)) GTEST_SKIP() << "the sample issue is not built";
  std::ofstream(RunDir() / "three-seconds.txt") << "wait 3s\nquit\n";
  ASSERT_EQ(RunIssue({"--audio=first.wav", "--script=three-seconds.txt", "/nointro"}), 0);
  ASSERT_EQ(RunIssue({"--audio=second.wav", "--script=three-seconds.txt", "/nointro"}), 0);
  std::string first = ReadWholeFile(RunDir() / "first.wav"), second = ReadWholeFile(RunDir() / "second.wav");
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

// Where the sound of a capture starts again after at least 200 ms of silence, in seconds.
std::vector<double> Onsets(const std::string& wav) {
  std::vector<double> onsets;
  size_t count = Le32(wav, 40) / 2;
  int64_t last = -1;
  for (size_t i = 0; i < count; ++i) {
    int16_t v = int16_t(uint8_t(wav[44 + 2 * i]) | uint8_t(wav[45 + 2 * i]) << 8);
    if (v > 100 || v < -100) {
      if (last < 0 || int64_t(i) - last > 48000 / 5) onsets.push_back(double(i) / 48000);
      last = int64_t(i);
    }
  }
  return onsets;
}

TEST(EngineWav, EachMenuMoveSoundsItsClickAndNothingElseSounds) {
  if (!fs::exists(kIssue)) GTEST_SKIP() << "the sample issue is not built";
  // A key takes 60 ms (30 held, 30 before the next command): the presses come at 4.00, 5.06, 6.12 s.
  std::ofstream(RunDir() / "moves.txt") << "wait 4s\nkey Down\nwait 1s\nkey Down\nwait 1s\nkey Up\n"
                                           "wait 1s\nquit\n";
  const std::vector<double> presses = {4.00, 5.06, 6.12};
  struct Case {
    std::vector<std::string> args;
    bool sounds;
  };
  const Case cases[] = {
      {{}, true},
      {{"/nosndfx"}, false},
      {{"--machine=blaster=none"}, false},
      {{"--machine=sb=absent"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--audio=moves.wav", "--script=moves.txt", "/nointro", "/nomusic"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(RunIssue(args), 0);
    std::vector<double> onsets = Onsets(ReadWholeFile(RunDir() / "moves.wav"));
    std::string what = c.args.empty() ? "the default machine" : c.args[0];
    if (!c.sounds) {
      EXPECT_TRUE(onsets.empty()) << what << ": sound at " << onsets[0] << " s";
      continue;
    }
    ASSERT_EQ(onsets.size(), presses.size()) << what;
    // The menu sees the key at its next frame (14 ms); the voice is mixed at the next block's end and
    // that block plays after the one the card is playing (two blocks of 11.5 ms).
    for (size_t i = 0; i < presses.size(); ++i) {
      EXPECT_GE(onsets[i], presses[i]) << what << " move " << i;
      EXPECT_LE(onsets[i], presses[i] + 0.040) << what << " move " << i;
    }
  }
}

TEST(EngineWav, TheSoundStartsMessagesOnTheTextScreen) {
  if (!fs::exists(kIssue)) GTEST_SKIP() << "the sample issue is not built";
  struct Case {
    const char* machine;
    const char* message;
  };
  const Case cases[] = {
      {"--machine=sb=absent", "Error initializing sound card"},
      {"--machine=xms=330", "Not enough XMS for sound FX : "},
  };
  for (const Case& c : cases) {
    std::ofstream(RunDir() / "message.txt") << "until text \"" << c.message << "\" within 3s\nquit\n";
    std::string err;
    EXPECT_EQ(RunIssue({c.machine, "--script=message.txt"}, &err), 0) << c.machine << ": " << err;
  }
}

}  // namespace
