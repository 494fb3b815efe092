// The built sample issue's music: its tune table as the builder wrote it, and its opening tune played from
// its own bank — not silent, struck on the rows and at the pitches the tune gives, the same on every run.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "program/bank/bank.h"
#include "pc/chips/audio/mixer.h"
#include "pc/core/clock.h"
#include "pc/runtime/files.h"
#include "support/files.h"
#include "support/tune_fixture.h"

namespace {

const std::filesystem::path kIssue = std::filesystem::path(ZEB_BINARY_DIR) / "ZEB-29";

class SampleIssueMusic : public soundtest::PlayerTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kIssue)) GTEST_SKIP() << "the sample issue is not built";
    PlayerTest::SetUp();
    saved_table_ = IssueTable;
    std::vector<uint8_t> file = testsupport::ReadFileBytes(kIssue);
    // The table sits where the builder found room for it in the engine image the issue was made from.
    std::vector<uint8_t> engine = testsupport::ReadFileBytes(std::filesystem::path(ZEB_BINARY_DIR) / "zebrolux-engine");
    size_t at = bank::FindIssueTableSlot(engine.data(), engine.size());
    ASSERT_LT(at, file.size());
    bank::DecodeIssueTable(file.data() + at, IssueTable);
    ASSERT_TRUE(pc::rt::Reset(ProgramFile, kIssue.string(), pc::rt::FileMode::kReadOnly));
    BankBase = int32_t(file.size() - IssueTable.BankSize);
    TuneBuffer = pc::FarPtr{0x0000, 0x8000};
    MusicVolume = 12;
  }
  void TearDown() override {
    if (IsSkipped()) return;
    if (ProgramFile.IsOpen()) pc::rt::Close(ProgramFile);
    IssueTable = saved_table_;
    TuneBuffer = {};
    PlayerTest::TearDown();
  }
  bank::IssueTable saved_table_;
};

TEST_F(SampleIssueMusic, TuneTableNamesFiveTunesWithTitleAndAuthor) {
  EXPECT_GE(IssueTable.TuneCount, 5);
  for (int i = 0; i < IssueTable.TuneCount; ++i) {
    const bank::TuneEntry& t = IssueTable.Tunes[size_t(i)];
    EXPECT_NE(t.Display.find(" (c) "), std::string::npos) << t.Display;
    EXPECT_GT(t.Size, 100u);
    if (t.Kind == 1) {
      EXPECT_LE(t.Size, kTuneBufferBytes);
    }  // modules are read from the bank as they load
  }
  EXPECT_LT(IssueTable.TuneNumbers[0], IssueTable.TuneCount);
  EXPECT_LT(IssueTable.TuneNumbers[2], IssueTable.TuneCount);
}

TEST_F(SampleIssueMusic, OpeningTuneStrikesOnItsRowsAtNotePitches) {
  PlayOpeningTune();
  ASSERT_TRUE(TunePlaying());
  // The opening tune runs at speed 6 at 50 Hz: every strike falls on a multiple of 120 ms from the first.
  std::set<uint16_t> note_fnums(kNoteFnums.begin(), kNoteFnums.end());
  std::vector<double> strikes;
  ChannelLevels.fill(0);
  pc::Ticks start = pc::Now();
  for (int step = 0; step < 20000; ++step) {  // 10 s in half milliseconds
    pc::PassTime(pc::TicksFromUs(500));
    bool struck = false;
    for (int c = 0; c < 9; ++c) {
      if (ChannelLevels[size_t(c)] == 0) continue;
      struck = true;
      // Bass and drums (channels 0..2) slide on the tick they strike; the others hold their note's pitch.
      if (c >= 3) {
        EXPECT_TRUE(note_fnums.count(Fnum(c))) << "channel " << c << " fnum " << Fnum(c);
      }
      EXPECT_TRUE(KeyOn(c));
    }
    ChannelLevels.fill(0);
    if (struck) strikes.push_back(double(pc::Now() - start) * 1000.0 / pc::kPitHz);
  }
  ASSERT_GT(strikes.size(), 15u);
  for (double t : strikes) {
    double rows = (t - strikes[0]) / 120.0;
    EXPECT_NEAR(rows, std::round(rows), 0.02) << t;
  }
}

TEST_F(SampleIssueMusic, OpeningTuneSoundsTheSameOnEveryRun) {
  auto capture = [&] {
    StopTune();
    PlayOpeningTune();
    testsupport::TempFolder dir("zeb-sample");
    auto path = dir / "capture.wav";
    std::string error;
    EXPECT_TRUE(pc::audio::StartWav(path.string(), error)) << error;
    pc::PassTime(pc::TicksFromMs(8000));
    pc::audio::StopWav();
    return testsupport::ReadWholeFile(path);
  };
  auto first = capture();
  // The tune starts again from its first row with the chip in the same state only after a fresh boot.
  TearDown();
  SetUp();
  auto second = capture();
  ASSERT_GT(first.size(), 44u + 2 * 8 * pc::audio::kOutputHz - 8);
  EXPECT_TRUE(first == second);
  double sum = 0;
  for (size_t i = 44; i + 1 < first.size(); i += 2) {
    int16_t v = int16_t(uint8_t(first[i]) | uint8_t(first[i + 1]) << 8);
    sum += double(v) * v;
  }
  EXPECT_GT(std::sqrt(sum / double((first.size() - 44) / 2)), 300.0);
}

}  // namespace
