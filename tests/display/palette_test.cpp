#include <gtest/gtest.h>

#include <vector>

#include "program/display/display.h"
#include "pc/core/machine.h"
#include "pc/core/ports.h"
#include "support/booted_machine.h"

namespace {

// A stand-in for the DAC and the input status register that records what the palette calls do: the
// status port runs a fixed pattern (in retrace for 3 reads, then out of it for 5), and each DAC write
// notes whether a retrace had just begun.
struct Recorder {
  std::vector<std::vector<uint8_t>> palettes;  // the bytes after each write to 3C8h
  std::vector<uint8_t> first_index;
  std::vector<bool> at_retrace_start;
  int reads = 0;
  bool previous_in_retrace = false, last_read_rose = false;
} rec;

uint8_t StatusIn(uint16_t) {
  bool in_retrace = rec.reads++ % 8 < 3;
  rec.last_read_rose = in_retrace && !rec.previous_in_retrace;
  rec.previous_in_retrace = in_retrace;
  return uint8_t(in_retrace ? 0x09 : 0x00);
}
void DacOut(uint16_t port, uint8_t value) {
  if (port == 0x3C8) {
    rec.palettes.emplace_back();
    rec.first_index.push_back(value);
    rec.at_retrace_start.push_back(rec.last_read_rose);
    rec.last_read_rose = false;
  } else if (!rec.palettes.empty()) {
    rec.palettes.back().push_back(value);
  }
}

class Palettes : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::BootMachine();
    pc::RegisterPorts(0x3C8, 0x3C9, nullptr, DacOut);
    pc::RegisterPorts(0x3DA, 0x3DA, StatusIn, nullptr);
    rec = Recorder{};
    for (size_t i = 0; i < WorkPalette.size(); ++i) WorkPalette[i] = uint8_t(i % 64);
  }
  void TearDown() override { pc::Shutdown(); }
  static std::vector<uint8_t> Scaled(int level) {
    std::vector<uint8_t> out(768);
    for (size_t i = 0; i < 768; ++i) out[i] = uint8_t((WorkPalette[i] * level) >> 6);
    return out;
  }
  static void ExpectEveryWriteAtARetraceStart() {
    for (size_t i = 0; i < rec.palettes.size(); ++i) {
      EXPECT_TRUE(rec.at_retrace_start[i]) << "palette " << i;
      EXPECT_EQ(rec.first_index[i], 0);
      EXPECT_EQ(rec.palettes[i].size(), 768u);
    }
  }
};

TEST_F(Palettes, SetPaletteWaitsThenWritesAll768) {
  rec.reads = 1;  // in the middle of a retrace: that one is waited out
  std::vector<uint8_t> colours(768);
  for (size_t i = 0; i < 768; ++i) colours[i] = uint8_t((i * 5) & 63);
  SetPalette(colours.data());
  ASSERT_EQ(rec.palettes.size(), 1u);
  EXPECT_EQ(rec.palettes[0], colours);
  EXPECT_EQ(rec.reads, 9) << "out of the running retrace, through the display, into the next";
  ExpectEveryWriteAtARetraceStart();
}

TEST_F(Palettes, FillAndBlackOut) {
  FillPalette(7);
  BlackOut();
  ASSERT_EQ(rec.palettes.size(), 2u);
  EXPECT_EQ(rec.palettes[0], std::vector<uint8_t>(768, 7));
  EXPECT_EQ(rec.palettes[1], std::vector<uint8_t>(768, 0));
  ExpectEveryWriteAtARetraceStart();
}

TEST_F(Palettes, FadeInIn63StepsFromLevel2) {
  const Palette before = WorkPalette;
  FadeIn();
  ASSERT_EQ(rec.palettes.size(), 63u);
  EXPECT_EQ(rec.palettes.front(), Scaled(2));
  for (size_t i = 0; i < 768; ++i) {
    if (WorkPalette[i] < 32) {
      ASSERT_EQ(rec.palettes.front()[i], 0) << i;
    }
  }
  EXPECT_EQ(rec.palettes[30], Scaled(32));
  EXPECT_EQ(rec.palettes.back(), std::vector<uint8_t>(before.begin(), before.end()));
  EXPECT_EQ(WorkPalette, before);
  ExpectEveryWriteAtARetraceStart();
}

TEST_F(Palettes, SetBrightnessLevels) {
  const Palette before = WorkPalette;
  for (int level : {64, 0, 32, 17}) {
    SetBrightness(uint8_t(level));
    EXPECT_EQ(rec.palettes.back(), Scaled(level)) << level;
  }
  EXPECT_EQ(rec.palettes[0], std::vector<uint8_t>(before.begin(), before.end()));
  EXPECT_EQ(rec.palettes[1], std::vector<uint8_t>(768, 0));
  EXPECT_EQ(WorkPalette, before);
  ExpectEveryWriteAtARetraceStart();
}

TEST_F(Palettes, SetDacBlockWritesWithoutWaiting) {
  const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
  SetDacBlock(200, 2, rgb);
  ASSERT_EQ(rec.palettes.size(), 1u);
  EXPECT_EQ(rec.first_index[0], 200);
  EXPECT_EQ(rec.palettes[0], (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(rec.reads, 0) << "no retrace wait";
  SetDacBlock(9, 0, rgb);
  EXPECT_EQ(rec.palettes.size(), 1u) << "a count of 0 writes nothing, not even the index";
}

TEST_F(Palettes, WaitDisplayUsesBit0) {
  rec.reads = 0;
  WaitDisplay();  // bit 0 follows the same pattern: set for reads 0..2
  EXPECT_EQ(rec.reads, 9);
}

}  // namespace
