// A module built into a small test issue and heard through the issue executable's own WAV capture: each
// note starts at its row's time at the pitch its period gives, the music volume setting scales it, and
// /nomod plays the FM tune instead. The module is written here byte by byte: one looped sine sample, one
// note every four rows, each cut after three ticks so that every note stands alone in the capture.
#include <gtest/gtest.h>

#include <cmath>

#include "support/build_fixture.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNoteEveryRows = 4;
const int kPeriods[] = {428, 214, 856, 285, 113, 570, 340, 160};

std::string TestModule(int patterns = 1) {
  std::string m(1084, '\0');
  m.replace(20, 4, "sine");
  m[20 + 22] = 0x01, m[20 + 23] = 0x00;  // 256 words: eight 64-byte cycles
  m[20 + 25] = 64;
  m[20 + 27] = 1;  // loop from word 1 to the end
  m[20 + 28] = 0x00, m[20 + 29] = char(255);
  m[950] = char(patterns);
  for (int p = 0; p < patterns; ++p) m[size_t(952 + p)] = char(p);
  m.replace(1080, 4, "M.K.");
  std::string pattern(1024, '\0');
  for (int k = 0; k < 64 / kNoteEveryRows; ++k) {
    int period = kPeriods[k % 8];
    size_t at = size_t(k * kNoteEveryRows * 16);
    pattern[at] = char(period >> 8);
    pattern[at + 1] = char(period & 0xFF);
    pattern[at + 2] = char(0x10 | 0x0E);  // sample 1, effect E
    pattern[at + 3] = char(0xC3);         // cut on tick 4
  }
  for (int p = 0; p < patterns; ++p) m += pattern;
  for (int i = 0; i < 512; ++i) m += char(std::lround(100 * std::sin(2 * M_PI * i / 64.0)));
  return m;
}

// An FM tune that plays nothing: one order of a pattern the tune does not store.
std::string SilentFmTune() {
  std::string t = {6, 0, 1, 0};
  return t + std::string(64, '\0');
}

std::string Manifest(int music_volume) {
  return std::string(zebbuild::kSmallIssue) + R"(
[sound_effects]
samples = []
[settings]
tune = 0
music_volume = )" +
         std::to_string(music_volume) + R"(
[music]
opening = 1
opening_fallback = 1
closing = 1
closing_fallback = 1
[[music.tunes]]
display = "Sine (c) Test"
file = "sine.mod"
[[music.tunes]]
display = "Quiet (c) Test"
kind = "adlib"
file = "quiet.bin"
)";
}

class ModuleWav : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = fs::path(ZEB_BINARY_DIR) / "zebrolux-engine";
    if (!fs::exists(engine_)) GTEST_SKIP() << "the engine is not built";
    folder_.Write("sine.mod", TestModule());
    folder_.Write("quiet.bin", SilentFmTune());
  }
  // Builds the issue and runs it headless for five seconds in the menu; the capture's samples.
  std::vector<int16_t> Run(int music_volume, const std::vector<std::string>& switches) {
    folder_.Write("issue.toml", Manifest(music_volume));
    zebbuild::Problems problems;
    zebbuild::BuildOptions options{engine_.string(), folder_.Path("issue"), folder_.Path("issue.toml"), false};
    EXPECT_EQ(zebbuild::Build(options, problems), 0) << problems.Text();
    folder_.Write("run.txt", "wait 5s\nquit\n");
    std::vector<std::string> args = {
        "--video=none", "--speed=fast", "--audio=run.wav", "--script=run.txt", "--clock=2026-01-01T12:00:00",
        "/nointro"};
    args.insert(args.end(), switches.begin(), switches.end());
    testsupport::ChildRun run =
        testsupport::RunChild(folder_.Path("issue"), args, std::chrono::seconds(120), {.directory = folder_.Path("")});
    EXPECT_EQ(run.status, 0) << run.err;
    return testsupport::WavSamples(folder_.Path("run.wav"));
  }

  struct Heard {
    double at_s, hz, peak;
  };
  // Each burst of sound after at least 150 ms of quiet: where it starts, its pitch from the zero
  // crossings of its first 40 ms, its peak. The last 300 ms are left out: the run ends there, and the
  // exit takes the sound down in the middle of whatever plays.
  static std::vector<Heard> Notes(const std::vector<int16_t>& s) {
    constexpr double kRate = 48000;
    double mean = 0;
    for (int16_t v : s) mean += v;
    mean /= double(std::max<size_t>(s.size(), 1));
    std::vector<Heard> notes;
    int64_t last_loud = -100000;
    const size_t usable = s.size() > size_t(0.3 * kRate) ? s.size() - size_t(0.3 * kRate) : 0;
    for (size_t i = 0; i < usable; ++i) {
      if (std::abs(s[i] - mean) < 40) continue;
      if (int64_t(i) - last_loud > int64_t(0.150 * kRate)) {
        size_t end = std::min(s.size(), i + size_t(0.040 * kRate));
        int crossings = 0;
        double peak = 0;
        size_t first = 0, last = 0;
        for (size_t k = i + 1; k < end; ++k) {
          peak = std::max(peak, std::abs(s[k] - mean));
          if ((s[k - 1] - mean < 0) != (s[k] - mean < 0)) {
            if (!crossings) first = k;
            last = k;
            ++crossings;
          }
        }
        double hz = crossings > 2 ? (crossings - 1) / 2.0 / (double(last - first) / kRate) : 0;
        notes.push_back({double(i) / kRate, hz, peak});
      }
      last_loud = int64_t(i);
    }
    return notes;
  }

  zebbuild::IssueFolder folder_{"module_wav"};
  fs::path engine_;
};

TEST_F(ModuleWav, NotesStartOnTheirRowsAtTheirPeriodsPitch) {
  std::vector<Heard> notes = Notes(Run(16, {}));
  ASSERT_GE(notes.size(), 8u) << "a row every 120 ms, a note every 4 rows, for about 4 seconds in the menu";
  const double row_s = 6 * 20 * 1193.0 / 1193182.0;
  for (size_t k = 0; k < notes.size(); ++k) {
    // Voices are mixed a block of 256 output samples (11.5 ms) at a time: that is the tolerance.
    EXPECT_NEAR(notes[k].at_s - notes[0].at_s, double(k) * kNoteEveryRows * row_s, 0.012) << "note " << k;
    double expected_hz = 3546894.6 / kPeriods[k % 8] / 64;
    EXPECT_NEAR(notes[k].hz / expected_hz, 1.0, 0.03) << "note " << k << " period " << kPeriods[k % 8];
  }
}

TEST_F(ModuleWav, TheMusicVolumeScalesTheNotes) {
  std::vector<Heard> loud = Notes(Run(16, {}));
  std::vector<Heard> quiet = Notes(Run(8, {}));
  ASSERT_GE(loud.size(), 8u);
  ASSERT_GE(quiet.size(), 8u);
  for (size_t k = 1; k < 8; ++k) EXPECT_NEAR(quiet[k].peak / loud[k].peak, 0.5, 0.1) << k;
}

TEST_F(ModuleWav, NoModPlaysTheNextFmTuneInstead) {
  ASSERT_GE(Notes(Run(16, {})).size(), 8u);
  EXPECT_TRUE(Notes(Run(16, {"/nomod"})).empty());
  EXPECT_TRUE(Notes(Run(16, {"/nosndfx"})).empty());
}

}  // namespace

namespace {

TEST_F(ModuleWav, AModuleOfAll128PatternsFitsTheProgramsMemory) {
  folder_.Write("sine.mod", TestModule(128));
  EXPECT_GE(Notes(Run(16, {})).size(), 8u);
}

}  // namespace
