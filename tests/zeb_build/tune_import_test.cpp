// Tune sources compiled into the stored form the player reads, and the mistakes an editor is told about.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zeb-build/tune_import.h"

namespace zebbuild {
namespace {

const char* kSmallTune = R"(zebrolux-tune
# a comment
description "Small"
speed 5
timing slow
instrument 2 "lead"
  modulator 20=01 40=12 60=F3 80=45 E0=00
  carrier   20=21 40=03 60=F5 80=56 E0=01
  feedback 4
  connection additive
instrument 17 "pad"
  modulator 20=02 40=22 60=A3 80=35 E0=02
  carrier   20=02 40=04 60=A5 80=36 E0=03
order 0 1 >0
pattern 0
00  C-4 02 ...  | | D#5 17 A37
02  ---  .. 105 |
04  E-4 .. ...
pattern 1
)";

TEST(TuneImport, CompilesToTheStoredLayout) {
  Problems problems;
  std::vector<uint8_t> t = ImportTune(kSmallTune, "small.tune", problems);
  ASSERT_FALSE(problems.Failed()) << problems.Text();
  size_t at = 0;
  EXPECT_EQ(t[at++], 5 | 0x40 | 0x80);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&t[at])), "Small");
  at += 6;
  const std::vector<uint8_t> lead = {2, 0x21, 0x01, 0x03, 0x12, 0xF5, 0xF3, 0x56, 0x45, 0x09, 0x01, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(t.begin() + long(at), t.begin() + long(at + 12)), lead);
  at += 12;
  EXPECT_EQ(t[at], 17);
  EXPECT_EQ(t[at + 9], 0x00);  // feedback 0, fm
  at += 12;
  EXPECT_EQ(t[at++], 0);  // end of the instruments
  EXPECT_EQ(t[at++], 3);
  EXPECT_EQ(t[at++], 0);
  EXPECT_EQ(t[at++], 1);
  EXPECT_EQ(t[at++], 0x80);
  size_t table = at;
  auto offset = [&](int p) { return size_t(t[table + 2 * size_t(p)] | t[table + 2 * size_t(p) + 1] << 8); };
  EXPECT_EQ(offset(2), 0u);
  size_t p0 = offset(0) - 17;
  EXPECT_EQ(p0, table + 64);
  // Row 0: channel 0 C-4 (note 12 of block 3) instrument 2; channel 2 D#5 (note 3 of block 5) instrument 17
  // (bit 4 in the note byte) with A37.
  const std::vector<uint8_t> row0 = {0x00, 0x00, 0x3C, 0x20, 0x82, 0x03 | 0x50 | 0x80, 0x10 | 0x0A, 0x37};
  EXPECT_EQ(std::vector<uint8_t>(t.begin() + long(p0), t.begin() + long(p0 + row0.size())), row0);
  // Row 2: an effect alone. Row 4: the note plays the channel's last instrument again.
  const std::vector<uint8_t> row2 = {0x02, 0x80, 0x00, 0x01, 0x05};
  EXPECT_EQ(std::vector<uint8_t>(t.begin() + long(p0 + 8), t.begin() + long(p0 + 13)), row2);
  const std::vector<uint8_t> row4 = {0x84, 0x80, 0x44, 0x20};
  EXPECT_EQ(std::vector<uint8_t>(t.begin() + long(p0 + 13), t.begin() + long(p0 + 17)), row4);
  // The empty pattern holds one record that does nothing.
  size_t p1 = offset(1) - 17;
  EXPECT_EQ(std::vector<uint8_t>(t.begin() + long(p1), t.end()), (std::vector<uint8_t>{0x80, 0x80, 0x00, 0x00}));
}

TEST(TuneImport, MistakesAreReportedAtTheirLines) {
  struct Case {
    const char* source;
    const char* expected;
  };
  const std::string head =
      "zebrolux-tune\ninstrument 1\n modulator 20=01 40=12 60=F3 80=45 E0=00\n"
      " carrier 20=21 40=03 60=F5 80=56 E0=01\n";
  const Case cases[] = {
      {"speed 6\n", "small.tune:1: a tune source begins with the line 'zebrolux-tune'"},
      {"order 0\npattern 0\n00 H-4 01\n", "small.tune:7: channel 0: 'H-4' is not a note"},
      {"order 0\npattern 0\n00 C-0 01\n", "small.tune:7: channel 0: 'C-0' is below the chip's lowest note"},
      {"order 0\npattern 0\n00 C#8 01\n", "small.tune:7: channel 0: 'C#8' is not a note"},
      {"order 0\npattern 0\n00 C-4 02\n", "small.tune:7: instrument 2 is not defined"},
      {"order 0\npattern 0\n00 C-4 01 B01\n", "small.tune:7: channel 0: 'B01' is not an effect"},
      {"order 0\npattern 0\n05 C-4 01\n03 C-4 01\n", "small.tune:8: row 3 comes after row 5"},
      {"order 0\npattern 0\n00 | | | | | | | | | C-4 01\n", "small.tune:7: a row has 9 channels"},
      {"order 0 3\npattern 0\n", "small.tune:5: the order list plays pattern 3, which is not defined"},
      {"order 0 >5\npattern 0\n", "small.tune:5: >5 jumps past the end of the order list"},
      {"order >0 0\npattern 0\n", "small.tune:5: the order list begins with a pattern"},
      {"order 0\npattern 0\n00 C-4\n", "small.tune:7: channel 0: the pattern's first note on this channel needs"},
      {"order 0\npattern 0\n00 C-4 01 D40\n", "small.tune:7: a pattern break goes to row 00 to 3F"},
      {"order 0\npattern 0\n00 --- 01\n", "small.tune:7: channel 0: an instrument only takes effect with a note"},
      {"speed 40\norder 0\npattern 0\n", "small.tune:5: speed is the ticks a row lasts"},
      {"tempo 6\norder 0\npattern 0\n", "small.tune:5: 'tempo' is not a line of a tune"},
      {"instrument 3\n carrier 20=21\norder 0\npattern 0\n",
       "small.tune:5: instrument 3 needs register 20 of both its modulator and its carrier"},
  };
  for (const Case& c : cases) {
    Problems problems;
    std::string source = std::string(c.source).rfind("speed 6", 0) == 0 ? c.source : head + c.source;
    auto bytes = ImportTune(source, "small.tune", problems);
    EXPECT_TRUE(bytes.empty()) << c.source;
    EXPECT_NE(problems.Text().find(c.expected), std::string::npos) << problems.Text();
  }
}

TEST(TuneImport, RefusesATuneLargerThanThePlayersBuffer) {
  std::string source =
      "zebrolux-tune\ninstrument 1\n modulator 20=01 40=12 60=F3 80=45 E0=00\n"
      " carrier 20=21 40=03 60=F5 80=56 E0=01\norder 0\n";
  for (int p = 0; p < 32; ++p) {
    source += "pattern " + std::to_string(p) + "\n";
    for (int r = 0; r < 64; ++r) {
      source += std::to_string(r);
      for (int c = 0; c < 9; ++c) source += std::string(c ? " |" : "") + " C-4 01 A05";
      source += "\n";
    }
  }
  Problems problems;
  EXPECT_TRUE(ImportTune(source, "big.tune", problems).empty());
  EXPECT_NE(problems.Text().find("the player holds 20480"), std::string::npos) << problems.Text();
}

}  // namespace
}  // namespace zebbuild

// The sample issue's own tunes: each compiles, plays at least a minute before it repeats, and between
// them they use every effect and an order jump.
#include <filesystem>
#include <set>

#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/runtime/runtime.h"
#include "program/sound/adlib.h"
#include "program/sound/music.h"
#include "program/bank/settings.h"
#include "support/files.h"
#include "support/booted_machine.h"

namespace zebbuild {
namespace {

std::set<int> EffectsIn(const std::vector<uint8_t>& t) {
  size_t at = 1;
  if (t[0] & 0x80)
    while (t[at++] != 0) {}
  while (t[at] != 0) at += 12;
  ++at;
  size_t orders = t[at++];
  size_t table = at + orders;
  std::set<int> effects;
  for (size_t k = 0; k < orders; ++k)
    if (t[at + k] & 0x80) effects.insert(-1);  // an order jump
  for (int p = 0; p < 32; ++p) {
    size_t off = size_t(t[table + 2 * size_t(p)] | t[table + 2 * size_t(p) + 1] << 8);
    if (off == 0) continue;
    size_t r = off - 17;
    for (bool last_row = false; !last_row;) {
      last_row = t[r++] & 0x80;
      for (bool last = false; !last;) {
        last = t[r] & 0x80;
        int effect = t[r + 2] & 0x0F;
        if (effect) effects.insert(effect);
        r += effect ? 4 : 3;
      }
    }
  }
  return effects;
}

TEST(SampleIssueTunes, EachPlaysAMinuteBeforeItRepeatsAndTogetherTheyUseTheEffects) {
  std::filesystem::path dir = std::filesystem::path(ZEB_SOURCE_DIR) / "content/ZEB-29/tunes";
  testsupport::BootMachine();
  pc::rt::ExitProc = nullptr;
  InstallTunePlayer();
  std::set<int> effects;
  int tunes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!IsTuneSourceName(entry.path().filename().string())) continue;
    ++tunes;
    std::string text = testsupport::ReadWholeFile(entry.path());
    Problems problems;
    std::vector<uint8_t> bytes = ImportTune(text, entry.path().filename().string(), problems);
    ASSERT_FALSE(bytes.empty()) << problems.Text();
    auto found = EffectsIn(bytes);
    effects.insert(found.begin(), found.end());

    const pc::FarPtr at{0, 0x9000};
    std::memcpy(pc::Ptr(at), bytes.data(), bytes.size());
    ASSERT_EQ(PlayTune(at), 0);
    AutoNextTune = true;
    TuneChangePending = false;
    int ticks = 0;
    while (!TuneChangePending && ticks < 50 * 600) {
      TuneTick();
      ++ticks;
    }
    bool slow = bytes[0] & 0x40;
    double seconds = slow ? ticks * 65536.0 / 1193182.0 : ticks / 50.0;
    EXPECT_GE(seconds, 60.0) << entry.path().filename();
    // The music compo's joint winner plays half a minute longer, as its rival Night Drive does.
    if (entry.path().filename() == "paper-moon.tune") {
      EXPECT_GE(seconds, 90.0);
    }
    EXPECT_LT(seconds, 300.0) << entry.path().filename();
    StopTune();
  }
  AutoNextTune = false;
  TuneChangePending = false;
  EXPECT_GE(tunes, 5);
  for (int e : {1, 2, 3, 10, 12, 13, 15, -1}) EXPECT_TRUE(effects.count(e)) << "effect " << e;
  while (pc::rt::ExitProcedure p = pc::rt::ExitProc) {
    pc::rt::ExitProc = nullptr;
    p();
  }
  pc::Shutdown();
}

}  // namespace
}  // namespace zebbuild
