// Sound effects from audio files: every shape an editor may have becomes 8-bit signed 11025 Hz mono, the
// on-demand form carries its length words, the XMS need follows what is stored, bad files are named; and
// the sample issue stores its fifteen effects.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "program/bank/issue_layout.h"
#include "support/build_fixture.h"
#include "tools/zeb-build/manifest.h"
#include "tools/zeb-build/sound_import.h"

namespace zebbuild {
namespace {

// A 1 kHz sine of the given length and level; a second channel carries it at half the level.
void WriteSine(const std::string& path, int rate, int channels, int format, double seconds, double level) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  size_t frames = size_t(seconds * rate);
  std::vector<double> data;
  for (size_t i = 0; i < frames; ++i) {
    double v = level * std::sin(2 * M_PI * 1000.0 * double(i) / rate);
    data.push_back(v);
    if (channels == 2) data.push_back(v / 2);
  }
  sf_writef_double(f, data.data(), sf_count_t(frames));
  sf_close(f);
}

int8_t At(const std::vector<uint8_t>& s, size_t i) { return int8_t(s[i]); }

TEST(SoundImport, EveryShapeBecomes11025HzMonoSigned8Bit) {
  struct Case {
    int rate, channels, format;
    double peak;  // expected peak of the stored samples
  };
  // clang-format off
  const Case cases[] = {
      {22050, 1, SF_FORMAT_PCM_16, 64},   {44100, 2, SF_FORMAT_PCM_16, 48},  // stereo: the mean of both
      {8000, 1, SF_FORMAT_PCM_U8, 64},    {11025, 2, SF_FORMAT_PCM_U8, 48},
      {48000, 1, SF_FORMAT_FLOAT, 64},
  };
  // clang-format on
  IssueFolder folder("sound_shapes");
  for (const Case& c : cases) {
    std::string label = std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels";
    WriteSine(folder.Path("s.wav"), c.rate, c.channels, c.format, 0.2, 0.5);
    Problems problems;
    std::vector<uint8_t> samples;
    ASSERT_TRUE(ImportSound(folder.Path("s.wav"), "s.wav", "effect", {}, problems, samples)) << problems.Text();
    EXPECT_NEAR(double(samples.size()), 0.2 * 11025, 3) << label;
    int peak = 0, rising = 0;
    for (size_t i = 200; i + 200 < samples.size(); ++i) {
      peak = std::max(peak, std::abs(int(At(samples, i))));
      if (At(samples, i - 1) < 0 && At(samples, i) >= 0) ++rising;
    }
    EXPECT_NEAR(peak, c.peak, 4) << label;
    // 1 kHz over the middle of the sound: the pitch survives the change of rate.
    double hz = rising * 11025.0 / double(samples.size() - 400);
    EXPECT_NEAR(hz, 1000, 20) << label;
  }
}

TEST(SoundImport, OnDemandFormCarriesMaskedLengthWords) {
  std::vector<uint8_t> samples(70000, 0x11);
  std::vector<uint8_t> stored = OnDemandEffect(samples);
  ASSERT_EQ(stored.size(), 70004u);
  EXPECT_EQ(uint16_t(stored[0] | stored[1] << 8) ^ bank::kEffectWordMask, 0x0001);
  EXPECT_EQ(uint16_t(stored[2] | stored[3] << 8) ^ bank::kEffectWordMask, 70000 - 0x10000);
  EXPECT_EQ(stored[4], 0x11);
  EXPECT_EQ(OnDemandEffectLength(stored), 70000u);
  stored.pop_back();
  EXPECT_FALSE(OnDemandEffectLength(stored)) << "words that promise more than follows";
}

TEST(SoundImport, ManifestSoundsAreStoredAndCountedInTheXmsNeed) {
  IssueFolder folder("sound_manifest");
  WriteSine(folder.Path("gong.wav"), 44100, 2, SF_FORMAT_PCM_16, 1.0, 0.5);
  WriteSine(folder.Path("click.wav"), 22050, 1, SF_FORMAT_PCM_16, 0.1, 0.5);
  folder.Write("raw.raw", std::string(1000, '\x20'));
  std::string manifest = std::string(kSmallIssue) +
                         "trigger_sound = \"gong.wav\"\ntrigger_row = 2\nsound_after = \"gong.wav\"\n"
                         "[sound_effects]\nsamples = [\"click.wav\", \"\", \"raw.raw\"]\n";
  folder.Write("issue.toml", manifest);
  Problems problems;
  std::optional<Issue> issue = ReadManifest(folder.Path("issue.toml"), problems);
  ASSERT_TRUE(issue) << problems.Text();
  ASSERT_FALSE(problems.Failed()) << problems.Text();
  const Item& item = issue->root.left[0];
  EXPECT_EQ(OnDemandEffectLength(item.trigger_sound.bytes), 11025u);
  EXPECT_EQ(issue->effect_samples[0].bytes.size(), 1102u);
  EXPECT_FALSE(issue->effect_samples[1].present);
  EXPECT_EQ(issue->effect_samples[2].bytes, std::vector<uint8_t>(1000, 0x20)) << ".raw stays as it is";

  ASSERT_EQ(folder.Build(manifest, problems), 0) << problems.Text();
  std::vector<uint8_t> image = folder.Read("issue");
  std::vector<uint8_t> engine = folder.Read("engine");
  bank::IssueTable table;
  bank::DecodeIssueTable(image.data() + bank::FindIssueTableSlot(engine.data(), engine.size()), table);
  // The gong once (both items share it), the click and the raw effect: 11025 + 1102 + 1000 bytes.
  EXPECT_EQ(table.EffectsXmsKb, (11025 + 1102 + 1000 + 1023) / 1024);
}

TEST(SoundImport, BadSoundsAreNamedWithTheirItem) {
  IssueFolder folder("sound_errors");
  folder.Write("text.wav", "this is not a sound at all");
  WriteSine(folder.Path("long.wav"), 8000, 1, SF_FORMAT_PCM_U8, 31, 0.5);
  WriteSine(folder.Path("empty.wav"), 22050, 1, SF_FORMAT_PCM_16, 0, 0.5);
  struct Case {
    const char* keys;
    const char* file;
    const char* says;
  };
  const Case cases[] = {
      {"sound_before = \"text.wav\"\n", "'text.wav'", "is not a sound file"},
      {"sound_after = \"long.wav\"\n", "'long.wav'", "at most 30 s"},
      {"trigger_sound = \"empty.wav\"\n", "'empty.wav'", "holds no sound"},
      {"[sound_effects]\nsamples = [\"text.wav\"]\n", "sound effect 1", "is not a sound file"},
      {"sound_before = \"missing.wav\"\n", "'missing.wav'", "cannot read"},
  };
  for (const Case& c : cases) {
    Problems problems;
    EXPECT_NE(folder.Build(std::string(kSmallIssue) + c.keys, problems), 0) << c.keys;
    std::string text = problems.Text();
    EXPECT_NE(text.find(c.file), std::string::npos) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    if (std::string(c.keys).find("sound_") == 0) {
      EXPECT_NE(text.find("sound_"), std::string::npos) << text;
    }
  }
}

TEST(SoundImport, TheSampleIssueStoresFifteenEffectsAndItsItemSounds) {
  std::vector<uint8_t> image = testsupport::ReadFileBytes(std::string(ZEB_BINARY_DIR) + "/ZEB-29");
  std::vector<uint8_t> engine = testsupport::ReadFileBytes(std::string(ZEB_BINARY_DIR) + "/zebrolux-engine");
  ASSERT_FALSE(image.empty());
  bank::IssueTable table;
  bank::DecodeIssueTable(image.data() + bank::FindIssueTableSlot(engine.data(), engine.size()), table);
  const uint8_t* bank = image.data() + (image.size() - table.BankSize);
  uint32_t at = table.SoundEffectTableOffset;
  ASSERT_NE(at, 0u);
  uint64_t total = 0;
  std::vector<uint32_t> lengths;
  for (int effect = 1; effect <= 15; ++effect) {
    uint32_t v = uint32_t(bank[at] | bank[at + 1] << 8 | bank[at + 2] << 16) | uint32_t(bank[at + 3]) << 24;
    v ^= at - table.SoundEffectTableOffset;
    v = (v << 16) | (v >> 16);
    v ^= bank::kEffectLengthMask;
    lengths.push_back(v);
    ASSERT_LT(v, 11025u * 2) << "effect " << effect << " is short";
    at += 4 + v;
    total += v;
  }
  for (int played : {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 14, 15}) EXPECT_GT(lengths[size_t(played - 1)], 100u) << played;
  EXPECT_LT(lengths[2], lengths[3]) << "the move's click is softer and shorter than Enter's";
  EXPECT_GT(table.EffectsXmsKb, total / 1024) << "the item sounds count too";
  EXPECT_LT(table.EffectsXmsKb, 100) << "a few tens of KB, the sysop's modem handshake the longest";
}

}  // namespace
}  // namespace zebbuild
