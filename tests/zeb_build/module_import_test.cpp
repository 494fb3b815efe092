// The builder's check of module files in the tune list: what the engine would refuse or misread is an
// error naming the file and what to change; what it plays passes, and its samples count towards the XMS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zeb-build/module_import.h"

namespace {

using zebbuild::CheckModule;
using zebbuild::Problems;

// A 31-sample module of `patterns` empty patterns and one sample of `sample_words` words.
std::vector<uint8_t> Module(const char* tag, int channels, int patterns, uint32_t sample_words) {
  std::vector<uint8_t> m(1084, 0);
  m[20 + 22] = uint8_t(sample_words >> 8), m[20 + 23] = uint8_t(sample_words);
  m[950] = 1;
  m[952] = uint8_t(patterns - 1);
  std::copy(tag, tag + 4, m.begin() + 1080);
  m.resize(m.size() + size_t(patterns) * size_t(channels) * 256 + sample_words * 2, 0);
  return m;
}

struct Case {
  const char* what;
  std::vector<uint8_t> bytes;
  const char* message;  // nullptr: accepted
};

TEST(ModuleCheck, RefusesWhatTheEngineCannotPlayByName) {
  std::vector<uint8_t> bad_order = Module("M.K.", 4, 1, 10);
  bad_order[952 + 90] = 200;
  std::vector<uint8_t> cut = Module("M.K.", 4, 2, 500);
  cut.resize(cut.size() - 1);
  std::vector<uint8_t> no_song = Module("M.K.", 4, 1, 0);
  no_song[950] = 0;
  const Case cases[] = {
      {"four channels", Module("M.K.", 4, 2, 100), nullptr},
      {"two channels", Module("2CHN", 2, 1, 100), nullptr},
      {"a 15-sample module", std::vector<uint8_t>(600 + 1024, 0), nullptr},
      {"six channels", Module("6CHN", 6, 1, 0), "6 channels; the engine plays modules of 4 channels or fewer"},
      {"eight channels", Module("8CHN", 8, 1, 0), "8 channels"},
      {"an order above 127", bad_order, "order entry 90 names pattern 200"},
      {"a 64 KB sample", Module("M.K.", 4, 1, 32768), "sample 1 is 64 KB or longer"},
      {"the largest sample that fits", Module("M.K.", 4, 1, 32767), nullptr},
      {"a file cut short", cut, "the module is cut short"},
      {"a header cut short", std::vector<uint8_t>(700, 0), "the module is cut short"},
      {"no song", no_song, "the song length is 0"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.bytes;
    if (std::string(c.what) == "a 15-sample module") bytes[470] = 1;
    Problems problems;
    bool ok = CheckModule(bytes, "tunes/song.mod", {"issue.toml", 5, 1}, problems);
    EXPECT_EQ(ok, c.message == nullptr) << c.what << ": " << problems.Text();
    EXPECT_EQ(problems.Failed(), c.message != nullptr) << c.what;
    if (!c.message) continue;
    ASSERT_FALSE(problems.Lines().empty()) << c.what;
    EXPECT_NE(problems.Lines()[0].find("tunes/song.mod"), std::string::npos) << problems.Lines()[0];
    EXPECT_NE(problems.Lines()[0].find(c.message), std::string::npos) << problems.Lines()[0];
  }
}

TEST(ModuleCheck, SampleBytesCountEverySample) {
  std::vector<uint8_t> m = Module("M.K.", 4, 1, 1000);
  m[20 + 30 * 5 + 22] = 0x01;  // sample 6: 256 words more
  m.resize(m.size() + 512, 0);
  EXPECT_EQ(zebbuild::ModuleSampleBytes(m), 2000u + 512u);
  EXPECT_EQ(zebbuild::ModuleSampleBytes(Module("6CHN", 6, 1, 10)), 0u);
  EXPECT_TRUE(zebbuild::IsModuleName("tunes/Song.MOD"));
  EXPECT_FALSE(zebbuild::IsModuleName("song.tune"));
}

}  // namespace
