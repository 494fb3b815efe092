// Music control over a small issue whose bank holds a few tunes: which tune plays, the reader's music
// volume with its pause, /nomusic, the change to the next tune, and the sound that comes out.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "program/bank/bank.h"
#include "pc/chips/audio/mixer.h"
#include "pc/core/clock.h"
#include "pc/runtime/files.h"
#include "support/files.h"
#include "support/tune_fixture.h"
#include "support/booted_machine.h"

namespace {

using soundtest::TuneWriter;

// A tune of one channel whose every row strikes the same note, so the tune that plays shows in the pitch.
TuneWriter Marker(int note, uint8_t speed = 3) {
  TuneWriter t;
  t.flags = speed;
  t.instruments[1] = soundtest::TestInstrument();
  t.orders = {0};
  for (int r = 0; r < 64; r += 2) t.patterns[0].push_back({r, {{0, note, 4, 1}}});
  return t;
}

using testsupport::WavSamples;

class MusicTest : public soundtest::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    saved_table_ = IssueTable;
    TuneBuffer = pc::FarPtr{0x0000, 0x8000};
    MusicVolume = 12;
    CurrentTune = 0;
  }
  void TearDown() override {
    if (ProgramFile.IsOpen()) pc::rt::Close(ProgramFile);
    IssueTable = saved_table_;
    TuneBuffer = {};
    PlayerTest::TearDown();
  }
  // A bank of these tunes (kind 1 = AdLib, 0 = module), opened as the program file.
  void MakeIssue(const std::vector<std::pair<TuneWriter, uint8_t>>& tunes, std::array<uint8_t, 4> numbers = {}) {
    std::vector<uint8_t> bank(100, 0xEE);
    IssueTable.TuneDataOffset = 100;
    IssueTable.TuneCount = uint16_t(tunes.size());
    for (size_t k = 0; k < tunes.size(); ++k) {
      auto bytes = tunes[k].first.Bytes();
      IssueTable.Tunes[k].Kind = tunes[k].second;
      IssueTable.Tunes[k].Offset = uint32_t(bank.size() - 100);
      IssueTable.Tunes[k].Size = uint32_t(bytes.size());
      bank.insert(bank.end(), bytes.begin(), bytes.end());
    }
    IssueTable.TuneNumbers = numbers;
    bank_path_ = scratch_ / "bank.bin";
    std::ofstream(bank_path_, std::ios::binary).write(reinterpret_cast<const char*>(bank.data()), bank.size());
    ASSERT_TRUE(pc::rt::Reset(ProgramFile, bank_path_.string(), pc::rt::FileMode::kReadOnly));
    BankBase = 0;
    IssueTable.BankSize = uint32_t(bank.size());
  }
  // The machine's sound over the given time.
  std::vector<int16_t> Capture(uint64_t ms) {
    wav_path_ = scratch_ / "capture.wav";
    std::string error;
    EXPECT_TRUE(pc::audio::StartWav(wav_path_.string(), error)) << error;
    pc::PassTime(pc::TicksFromMs(ms));
    pc::audio::StopWav();
    return WavSamples(wav_path_);
  }
  static double Rms(const std::vector<int16_t>& w, size_t from = 0) {
    double sum = 0;
    for (size_t i = from; i < w.size(); ++i) sum += double(w[i]) * w[i];
    return w.size() > from ? std::sqrt(sum / double(w.size() - from)) : 0;
  }

  bank::IssueTable saved_table_;
  testsupport::TempFolder scratch_{"zeb-music"};
  std::filesystem::path bank_path_, wav_path_;
};

TEST_F(MusicTest, TuneEntryPlaysAtTheReadersVolume) {
  MakeIssue({{Marker(1), 1}, {Marker(5), 1}});
  PlayTuneEntry(1);
  EXPECT_TRUE(TunePlaying());
  EXPECT_EQ(MasterVolume, 32 + 2 * 12);
  pc::PassTime(pc::TicksFromMs(100));
  EXPECT_EQ(Fnum(0), 458);
  EXPECT_EQ(CurrentTune, 0);  // playing an entry does not choose it
  auto sound = Capture(1000);
  EXPECT_GT(Rms(sound), 100);
}

TEST_F(MusicTest, MusicVolumeZeroPausesAndSilencesRaisingItResumes) {
  MakeIssue({{Marker(1), 1}});
  PlayCurrentTune();
  pc::PassTime(pc::TicksFromMs(500));
  MusicVolume = 0;
  ApplyMusicVolume();
  EXPECT_TRUE(TunePaused);
  EXPECT_FALSE(KeyOn(0));
  auto paused = Capture(2000);
  // The output settles within a fifth of a second and then stays silent.
  size_t settled = pc::audio::kOutputHz / 5;
  for (size_t i = settled; i < paused.size(); ++i) ASSERT_EQ(paused[i], 0) << "sample " << i;
  EXPECT_FALSE(KeyOn(0));  // no row played meanwhile

  MusicVolume = 8;
  ApplyMusicVolume();
  EXPECT_FALSE(TunePaused);
  EXPECT_EQ(MasterVolume, 48);
  auto resumed = Capture(1000);
  EXPECT_TRUE(KeyOn(0));
  EXPECT_GT(Rms(resumed), 100);
}

TEST_F(MusicTest, NoMusicSwitchKeepsEverythingSilent) {
  MakeIssue({{Marker(1), 1}}, {0, 0, 0, 0});
  SwitchNoMusic = true;
  PlayOpeningTune();
  PlayCurrentTune();
  PlayClosingTune();
  EXPECT_FALSE(TunePlaying());
  auto sound = Capture(1000);
  for (int16_t v : sound) ASSERT_EQ(v, 0);
}

TEST_F(MusicTest, OpeningAndClosingTunesWithTheirFallbacks) {
  struct Case {
    bool no_mod;
    uint8_t opening_kind;
    bool closing;
    uint16_t expected_fnum;
  };
  // Tunes: 0 note 1, 1 note 3 (the opening), 2 note 5 (the opening's fallback), 3 note 8 (the closing).
  const Case cases[] = {{false, 1, false, 408}, {true, 1, false, 408}, {true, 0, false, 458}, {false, 1, true, 544}};
  for (const Case& c : cases) {
    if (ProgramFile.IsOpen()) pc::rt::Close(ProgramFile);
    MakeIssue({{Marker(1), 1}, {Marker(3), c.opening_kind}, {Marker(5), 1}, {Marker(8), 1}}, {1, 2, 3, 0});
    SwitchNoMod = c.no_mod;
    if (c.closing) PlayClosingTune();
    else PlayOpeningTune();
    pc::PassTime(pc::TicksFromMs(100));
    EXPECT_EQ(Fnum(0), c.expected_fnum) << c.no_mod << int(c.opening_kind) << c.closing;
  }
}

TEST_F(MusicTest, RotationFadesAndStartsTheNextTune) {
  TuneWriter short_tune = Marker(1, 1);  // 64 ticks, then it wraps
  MakeIssue({{short_tune, 1}, {Marker(5), 1}});
  AutoNextTune = true;
  PlayCurrentTune();
  pc::PassTime(pc::TicksFromMs(1500));
  EXPECT_TRUE(TuneChangePending);
  EXPECT_LT(MasterVolume, 56);
  pc::PassTime(pc::TicksFromMs(1000));
  EXPECT_FALSE(TuneChangePending);
  EXPECT_EQ(CurrentTune, 1);
  EXPECT_EQ(MasterVolume, 56);
  EXPECT_EQ(Fnum(0), 458);
}

TEST_F(MusicTest, TuneThatCannotBeReadGivesNoMusic) {
  MakeIssue({{Marker(1), 1}});
  IssueTable.Tunes[0].Size = 5000;  // runs past the end of the file
  PlayCurrentTune();
  EXPECT_FALSE(TunePlaying());
}

TEST_F(MusicTest, CapturedSoundIsTheSameOnEveryRun) {
  auto run = [this] {
    while (pc::rt::ExitProcedure p = pc::rt::ExitProc) {
      pc::rt::ExitProc = nullptr;
      p();
    }
    testsupport::BootMachine();
    pc::rt::ExitProc = nullptr;
    InstallTunePlayer();
    MakeIssue({{Marker(1), 1}});
    PlayCurrentTune();
    auto sound = Capture(1500);
    pc::rt::Close(ProgramFile);
    while (pc::rt::ExitProcedure p = pc::rt::ExitProc) {
      pc::rt::ExitProc = nullptr;
      p();
    }
    return sound;
  };
  auto first = run();
  auto second = run();
  EXPECT_NEAR(double(first.size()), pc::audio::kOutputHz * 1.5, 1.0);
  EXPECT_GT(Rms(first), 100);
  EXPECT_TRUE(first == second);
}

}  // namespace
