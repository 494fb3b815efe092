// ZEB-29's modules played from its own bank through the whole digital sound (card, DMA, mixer, the
// replay's timer): each note of the opening module starts at the row time and the pitch an independent
// reading of the module file gives; the music volume reaches what is heard; /nomod and a machine without
// digital sound play the FM fallback; and each module runs at least a minute before it repeats, with the
// effects it was written to show.
#include <filesystem>
#include <set>

#include "program/bank/bank.h"
#include "pc/chips/audio/mixer.h"
#include "pc/core/clock.h"
#include "pc/runtime/console.h"
#include "program/shell/handlers.h"
#include "program/sound/adlib.h"
#include "program/sound/blaster.h"
#include "program/sound/music.h"
#include "program/sound/sound_system.h"
#include "support/files.h"
#include "mod_fixture.h"
#include "support/booted_machine.h"

namespace {

namespace fs = std::filesystem;
const fs::path kIssue = fs::path(ZEB_BINARY_DIR) / "ZEB-29";
#ifdef ZEB_MODULES_DIR
const fs::path kModules = ZEB_MODULES_DIR;
#else
const fs::path kModules;
#endif

using testsupport::ReadFileBytes;

// The notes of one pattern, read straight from the module file's bytes.
struct FileNote {
  int row, channel, period, effect;
};
std::vector<FileNote> PatternNotes(const std::vector<uint8_t>& mod, int pattern) {
  std::vector<FileNote> notes;
  size_t base = 1084 + size_t(pattern) * 1024;
  for (int row = 0; row < 64; ++row)
    for (int c = 0; c < 4; ++c) {
      const uint8_t* b = &mod[base + size_t(row * 16 + c * 4)];
      int period = (b[0] & 0x0F) << 8 | b[1];
      if (period) notes.push_back({row, c, period, b[2] & 0x0F});
    }
  return notes;
}

class SampleIssueModules : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kIssue) || kModules.empty()) GTEST_SKIP() << "the sample issue is not built";
    testsupport::BootMachine();
    pc::rt::ExitProc = nullptr;
    pc::con::Init();
    SwitchNoMod = SwitchNoMusic = SwitchNoSoundFx = false;
    AutoNextTune = false;
    TuneChangePending = false;
    TunePaused = false;
    MasterVolume = 64;
    InstallTunePlayer();
    InstallTimerHandler();
    XmsInit();
    saved_table_ = IssueTable;
    std::vector<uint8_t> file = ReadFileBytes(kIssue);
    std::vector<uint8_t> engine = ReadFileBytes(fs::path(ZEB_BINARY_DIR) / "zebrolux-engine");
    size_t at = bank::FindIssueTableSlot(engine.data(), engine.size());
    ASSERT_LT(at, file.size());
    bank::DecodeIssueTable(file.data() + at, IssueTable);
    ASSERT_TRUE(pc::rt::Reset(ProgramFile, kIssue.string(), pc::rt::FileMode::kReadOnly));
    BankBase = int32_t(file.size() - IssueTable.BankSize);
    TuneBuffer = pc::rt::GetMem(kTuneBufferBytes);
    ResetSoundSettings();
    MusicVolume = 16;
    for (uint16_t i = 0; i < IssueTable.TuneCount; ++i) {
      if (IssueTable.Tunes[i].Display.rfind("Zebra Pulse", 0) == 0) pulse_ = i;
      if (IssueTable.Tunes[i].Display.rfind("Neon Tide", 0) == 0) tide_ = i;
    }
    ASSERT_GE(pulse_, 0);
    ASSERT_GE(tide_, 0);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    while (pc::rt::ExitProcedure p = pc::rt::ExitProc) {
      pc::rt::ExitProc = nullptr;
      p();
    }
    RestoreTimerVector();
    pc::rt::Close(ProgramFile);
    IssueTable = saved_table_;
    TuneBuffer = {};
    pc::Shutdown();
  }
  void StartDigitalSound() {
    SoundInit();
    ASSERT_TRUE(SoundEffectsOn);
  }
  // The 16-bit samples of a capture of the given span, from now.
  static std::vector<int16_t> Capture(const std::string& name, uint64_t span_ms) {
    std::string error;
    EXPECT_TRUE(pc::audio::StartWav(name, error)) << error;
    pc::PassTime(pc::TicksFromMs(span_ms));
    pc::audio::StopWav();
    std::vector<int16_t> samples = testsupport::WavSamples(name);
    std::remove(name.c_str());
    return samples;
  }
  // Around the mean, and after the first 50 ms: the blocks mixed before a change still play then.
  static double Rms(const std::vector<int16_t>& all) {
    std::vector<int16_t> s(all.begin() + std::min<long>(long(all.size()), 48000 / 20), all.end());
    double mean = 0, sum = 0;
    for (int16_t v : s) mean += v;
    mean /= double(s.size());
    for (int16_t v : s) sum += (v - mean) * (v - mean);
    return std::sqrt(sum / double(s.size()));
  }

  bank::IssueTable saved_table_;
  int pulse_ = -1, tide_ = -1;
};

TEST_F(SampleIssueModules, TheOpeningIsAModuleWhoseNotesStartOnTheirRowsAtTheirPitches) {
  StartDigitalSound();
  EXPECT_EQ(IssueTable.TuneNumbers[0], pulse_);
  EXPECT_EQ(IssueTable.Tunes[size_t(IssueTable.TuneNumbers[1])].Kind, 1) << "an FM fallback";
  std::vector<uint8_t> mod = ReadFileBytes(kModules / "zebra-pulse.mod");
  ASSERT_GT(mod.size(), 1084u);
  uint32_t sample_bytes = 0;
  for (int i = 0; i < 31; ++i) sample_bytes += uint32_t(mod[size_t(42 + 30 * i)] << 8 | mod[size_t(43 + 30 * i)]) * 2;
  EXPECT_GT(IssueTable.EffectsXmsKb * 1024u, sample_bytes) << "the XMS asked for holds the module behind the effects";
  PlayOpeningTune();
  ASSERT_TRUE(ModPlaying);
  EXPECT_FALSE(TunePlaying());

  // Watch each channel's level meter, which every struck note raises, for the first pattern.
  struct Start {
    double ms;
    int channel;
    uint32_t rate;
  };
  std::vector<Start> starts;
  std::array<uint8_t, 4> last{};
  const pc::Ticks begin = pc::Now();
  const double row_ms = 6 * 20 * 1193 * 1000.0 / pc::kPitHz;
  while (pc::Now() - begin < pc::TicksFromMs(uint64_t(64 * row_ms - 10))) {
    pc::PassTime(pc::TicksFromUs(500));
    for (int c = 0; c < 4; ++c) {
      uint8_t level = ChannelLevels[size_t(2 * c + 1)];
      if (level > last[size_t(c)]) {
        const Voice* v = modtest::ChannelVoice(c);
        starts.push_back({double(pc::Now() - begin) * 1000.0 / pc::kPitHz, c, v ? v->rate : 0});
      }
      last[size_t(c)] = level;
    }
  }
  std::vector<FileNote> notes = PatternNotes(mod, mod[952]);
  ASSERT_EQ(starts.size(), notes.size());
  const double first = starts[0].ms;
  for (size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(starts[i].channel, notes[i].channel) << i;
    EXPECT_NEAR(starts[i].ms - first, notes[i].row * row_ms, 0.6) << "note " << i << " of row " << notes[i].row;
    EXPECT_NEAR(double(starts[i].rate), 3546894.6 / notes[i].period, 1.0) << "note " << i;
  }
}

TEST_F(SampleIssueModules, TheMusicVolumeReachesWhatIsHeard) {
  StartDigitalSound();
  PlayTuneEntry(uint16_t(pulse_));
  pc::PassTime(pc::TicksFromMs(8000));  // into the second pattern, where every channel plays
  double loud = Rms(Capture("MODLOUD.WAV", 2000));
  MusicVolume = 4;
  ApplyMusicVolume();
  double quiet = Rms(Capture("MODQUIET.WAV", 2000));
  MusicVolume = 0;
  ApplyMusicVolume();
  double silent = Rms(Capture("MODSILNT.WAV", 2000));
  EXPECT_GT(loud, 300.0);
  // Volume 4 of 16 is a quarter of every channel's level, whatever the notes do meanwhile.
  EXPECT_NEAR(quiet / loud, 0.25, 0.08);
  EXPECT_LT(silent, 2.0);
}

TEST_F(SampleIssueModules, NoModAndNoDigitalSoundPlayTheFmTunes) {
  // No card started: a module entry gives the next FM tune, the opening its fallback.
  PlayOpeningTune();
  EXPECT_TRUE(TunePlaying());
  EXPECT_FALSE(ModPlaying);
  PlayTuneEntry(uint16_t(tide_));
  EXPECT_TRUE(TunePlaying());
  EXPECT_FALSE(ModuleLoaded);
  StartDigitalSound();
  SwitchNoMod = true;
  PlayOpeningTune();
  EXPECT_TRUE(TunePlaying());
  EXPECT_FALSE(ModPlaying);
  SwitchNoMod = false;
  PlayTuneEntry(uint16_t(tide_));
  EXPECT_FALSE(TunePlaying());
  EXPECT_TRUE(ModPlaying);
  PlayTuneEntry(0);
  EXPECT_TRUE(TunePlaying());
  EXPECT_FALSE(ModuleLoaded) << "the module was unloaded for the FM tune";
}

// Ticks of the song until it is back at order 0 row 0, and which effects ran on the way.
TEST(ZebModules, EachRunsAMinuteBeforeItRepeatsWithItsEffects) {
  if (kModules.empty() || !fs::exists(kModules / "zebra-pulse.mod")) GTEST_SKIP() << "the modules are not built";
  for (const char* name : {"zebra-pulse.mod", "neon-tide.mod", "dial-tone.mod"}) {
    testsupport::BootMachine();
    XmsInit();
    XmsEntry();
    CreateSamplePool();
    ClearVoices();
    InitModPlayer();
    pc::rt::File file;
    ASSERT_TRUE(pc::rt::Reset(file, (kModules / name).string(), pc::rt::FileMode::kReadOnly));
    LoadModule(file);
    pc::rt::Close(file);
    ASSERT_EQ(LoadStatus, 0) << name;
    StartModule();
    double ms = 0;
    std::set<int> effects, speeds;
    bool left_start = false;
    for (int tick = 0; tick < 100000; ++tick) {
      ModTick();
      ms += ModTickIntervalMs * 1193 * 1000.0 / pc::kPitHz;
      speeds.insert(ModSpeed);
      if (ModTickInRow == 1)
        for (int c = 0; c < 4; ++c) {
          const PatternCell& cell = PatternStore->get(OrderTable[ModOrderPosition])[ModRow * 4 + c];
          if (cell.effect || cell.parameter)
            effects.insert(cell.effect == 0xE ? 0xE0 | cell.parameter >> 4 : cell.effect);
        }
      if (ModOrderPosition != 0) left_start = true;
      if (left_start && ModOrderPosition == 0 && ModRow == 0) break;
    }
    EXPECT_GE(ms, 60000.0) << name;
    EXPECT_LT(ms, 180000.0) << name;
    for (int e : {0x0, 0x1, 0x2, 0x3, 0x4, 0xA, 0xD, 0xF}) EXPECT_TRUE(effects.count(e)) << name << " effect " << e;
    EXPECT_GE(speeds.size(), 2u) << name;
    UnloadModule();
    FreeSamplePool();
    pc::Shutdown();
  }
}

}  // namespace
