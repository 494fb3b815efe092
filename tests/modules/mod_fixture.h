// A booted machine with the sample store and the module player ready, and a writer of module files
// byte by byte: header, order list, tag, patterns of four-byte notes, sample data.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "program/bank/stage.h"
#include "pc/core/machine.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"
#include "program/shell/shell.h"
#include "program/sound/mod_loader.h"
#include "program/sound/mod_replay.h"
#include "program/sound/voices.h"
#include "program/bank/settings.h"
#include "support/booted_machine.h"

namespace modtest {

// All zeros is an empty cell. The file has room for 12 bits of period, 8 of sample, 4 of effect
// and 8 of parameter; higher bits are lost in writing.
struct Note {
  int period = 0, sample = 0, effect = 0, parameter = 0;
};

// Data is in bytes but the loop is in words, as in the file. The default loop length of one word
// means the sample does not loop.
struct SampleSpec {
  std::vector<int8_t> data;
  int finetune = 0, volume = 64;
  int loop_start_words = 0, loop_length_words = 1;
};

struct ModWriter {
  std::string tag = "M.K.";  // "" for the 15-sample form
  // Independent of the tag, so a test can pair a tag with any layout.
  int channels = 4;
  int song_length = 1;
  std::array<uint8_t, 128> orders{};
  std::map<int, SampleSpec> samples;                           // 1..31
  std::map<int, std::map<int, std::map<int, Note>>> patterns;  // pattern -> row -> channel -> note
  int pattern_count = -1;                                      // -1: 1 + the highest order entry

  // Creates an empty note when there is none yet. It does not raise the number of patterns
  // written: a pattern above the highest order is left out unless `pattern_count` covers it.
  Note& At(int pattern, int row, int channel) { return patterns[pattern][row][channel]; }

  std::vector<uint8_t> Bytes() const {
    const bool old_form = tag.empty();
    const int sample_entries = old_form ? 15 : 31;
    // 20 bytes of title, 30 for each sample, length byte, one more byte and 128 orders make 20 +
    // 450 + 130 = 600. With 31 samples and the four-byte tag it is 20 + 930 + 130 + 4 = 1084.
    std::vector<uint8_t> b(old_form ? 600 : 1084, 0);
    for (int i = 0; i < 20; ++i) b[size_t(i)] = uint8_t("module written by test"[i]);
    for (const auto& [i, s] : samples) {
      if (i > sample_entries) continue;
      // Samples count from 1, so sample 1 has its record at byte 20 and sample 2 at byte 50.
      size_t e = size_t(20 + 30 * (i - 1));
      std::string name = "sample " + std::to_string(i);
      std::copy(name.begin(), name.end(), b.begin() + long(e));
      // Lengths are stored in words, high byte first: 100 bytes become 50, written as 0 and 50. An
      // odd last byte is not counted, and the data written at the end leaves it out too.
      size_t words = s.data.size() / 2;
      b[e + 22] = uint8_t(words >> 8), b[e + 23] = uint8_t(words);
      b[e + 24] = uint8_t(s.finetune), b[e + 25] = uint8_t(s.volume);
      b[e + 26] = uint8_t(s.loop_start_words >> 8), b[e + 27] = uint8_t(s.loop_start_words);
      b[e + 28] = uint8_t(s.loop_length_words >> 8), b[e + 29] = uint8_t(s.loop_length_words);
    }
    size_t length_at = old_form ? 470 : 950, orders_at = old_form ? 472 : 952;
    b[length_at] = uint8_t(song_length);
    int highest = 0;
    // All 128 entries are searched, whatever the song length, since the loader counts patterns the
    // same way.
    for (int k = 0; k < 128; ++k) {
      b[orders_at + size_t(k)] = orders[size_t(k)];
      highest = std::max(highest, int(orders[size_t(k)]));
    }
    // The tag must be four characters; it fills the header's last four bytes, and a longer one
    // would run past the end of the vector.
    if (!old_form) std::copy(tag.begin(), tag.end(), b.begin() + 1080);
    int count = pattern_count >= 0 ? pattern_count : highest + 1;
    for (int p = 0; p < count; ++p) {
      for (int r = 0; r < 64; ++r) {
        for (int c = 0; c < channels; ++c) {
          Note n;
          // Looked up with find because this method is const and indexing a map would insert the
          // missing entry. A note that was not set is written as four zero bytes.
          auto pi = patterns.find(p);
          if (pi != patterns.end()) {
            auto ri = pi->second.find(r);
            if (ri != pi->second.end()) {
              auto ci = ri->second.find(c);
              if (ci != ri->second.end()) n = ci->second;
            }
          }
          // The sample number is split over bytes 0 and 2. Period 428 (1ACh), sample 1, effect Ch,
          // parameter 33 give 01h ACh 1Ch 21h.
          b.push_back(uint8_t((n.sample & 0xF0) | (n.period >> 8 & 0x0F)));
          b.push_back(uint8_t(n.period));
          b.push_back(uint8_t((n.sample & 0x0F) << 4 | (n.effect & 0x0F)));
          b.push_back(uint8_t(n.parameter));
        }
      }
    }
    // The map runs in ascending order, so the data follows in the order of the sample records.
    for (const auto& [i, s] : samples)
      if (i <= sample_entries) b.insert(b.end(), s.data.begin(), s.data.begin() + long(s.data.size() / 2 * 2));
    return b;
  }
};

// A sample whose byte k is k mod 100, so a voice's position tells where it plays.
inline SampleSpec RampSample(size_t length, int volume = 64) {
  SampleSpec s;
  s.data.resize(length);
  for (size_t k = 0; k < length; ++k) s.data[k] = int8_t(k % 100);
  s.volume = volume;
  return s;
}

// The voice slot of module channel c, or null when it plays nothing.
inline const Voice* ChannelVoice(int c) {
  // Voices are found by id, not by slot, so a test need not know which slot a channel was given.
  // The result points into the live table and changes as the player runs.
  for (int slot = 0; slot < kVoiceCount; ++slot)
    if (VoiceActive[size_t(slot)] && Voices[size_t(slot)].id == kModVoiceBase + c) return &Voices[size_t(slot)];
  return nullptr;
}

class ModTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The machine comes first because everything after it runs on it, and the player is
    // initialised last, once the sample pool exists.
    testsupport::BootMachine();
    pc::rt::ExitProc = nullptr;
    XmsInit();
    XmsEntry();
    CreateSamplePool();
    ClearVoices();
    // These are globals, so they are set to known values lest an earlier test in the same process
    // show through.
    MusicVolume = 16;
    ChannelLevels.fill(0);
    InitModPlayer();
  }
  void TearDown() override {
    // Undone in reverse: the module goes while the sample pool and the machine still exist.
    UnloadModule();
    FreeSamplePool();
    pc::Shutdown();
    std::remove(kFile.c_str());
  }

  // Writes the module, loads it from the file's start (or after `lead` bytes), and returns LoadStatus.
  int Load(const ModWriter& mod, size_t lead = 0) {
    std::vector<uint8_t> bytes(lead, 0xAA);
    auto body = mod.Bytes();
    bytes.insert(bytes.end(), body.begin(), body.end());
    {
      std::ofstream out(kFile, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    pc::rt::File file;
    // EXPECT, not ASSERT: the latter returns without a value, which a function returning int
    // cannot do.
    EXPECT_TRUE(pc::rt::Reset(file, kFile, pc::rt::FileMode::kReadOnly));
    pc::rt::Seek(file, uint32_t(lead));
    LoadModule(file);
    pc::rt::Close(file);
    return LoadStatus;
  }
  void LoadAndStart(const ModWriter& mod) {
    // A failed ASSERT leaves only this helper, so the module is not started but the calling test
    // goes on.
    ASSERT_EQ(Load(mod), 0);
    StartModule();
  }

  static const PatternCell& Cell(int pattern, int row, int channel) {
    // Cells lie row by row: with four channels, row 63 channel 3 is index 255. It needs a loaded
    // module, whose channel count sets the row width.
    return PatternStore->get(uint16_t(pattern))[row * ModChannelCount + channel];
  }
  static const Voice* ChannelVoice(int c) { return modtest::ChannelVoice(c); }
  static void Ticks(int n) {
    // Calls the player's tick directly, so tests advance by exact counts and not by time.
    for (int i = 0; i < n; ++i) ModTick();
  }
  static uint32_t RateOf(int period) { return RateTable[size_t(period)]; }

  // Tests run side by side in one folder: each process writes its own file.
  const std::string kFile = "M" + std::to_string(getpid() % 10000000) + ".MOD";
};

}  // namespace modtest
