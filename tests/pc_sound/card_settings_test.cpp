// Where the card sits and what it reports, from the BLASTER string and the machine options.
#include <gtest/gtest.h>

#include "pc/core/machine.h"
#include "pc/chips/sb/sb.h"

namespace {

TEST(CardSettings, TheBlasterStringPlacesTheCard) {
  struct Case {
    const char* blaster;
    uint16_t port;
    int irq, dma, major, minor;
  };
  const Case cases[] = {
      {"A220 I5 D1 T3", 0x220, 5, 1, 2, 1},
      {"a240 i7 d3", 0x240, 7, 3, 3, 2},
      {"A220 I10 D3 H5 P330 T6", 0x220, 10, 3, 4, 5},
      {"A280 I2 T1", 0x280, 2, 1, 1, 5},     // no D: the card's own channel
      {"AX20 I1 D5 T9", 0x220, 5, 1, 3, 2},  // nonsense leaves the factory setting
  };
  for (const Case& c : cases) {
    pc::sb::CardSettings card = pc::sb::CardFromBlaster(c.blaster);
    EXPECT_EQ(card.port, c.port) << c.blaster;
    EXPECT_EQ(card.irq, c.irq) << c.blaster;
    EXPECT_EQ(card.dma, c.dma) << c.blaster;
    EXPECT_EQ(card.version_major, c.major) << c.blaster;
    EXPECT_EQ(card.version_minor, c.minor) << c.blaster;
  }
}

TEST(CardSettings, MachineOptionsTakeTheCardAwayOrSetItsVersion) {
  pc::MachineConfig config;
  config.blaster = "A220 I5 D1 T4";
  EXPECT_FALSE(pc::ApplyMachineOptions(config, "sb=absent,dsp=2.01"));
  EXPECT_FALSE(config.sb);
  EXPECT_EQ(config.dsp_version, 0x0201);
  EXPECT_EQ(config.blaster, "A220 I5 D1 T4") << "the variable stays";
  EXPECT_FALSE(pc::ApplyMachineOptions(config, "blaster=none"));
  EXPECT_TRUE(config.blaster.empty());
  for (const char* bad : {"dsp=2.1", "dsp=x.01", "dsp=0.50", "sb=maybe"})
    EXPECT_TRUE(pc::ApplyMachineOptions(config, bad)) << bad;
  EXPECT_NE(pc::ApplyMachineOptions(config, "sound=1")->find("sb, dsp"), std::string::npos);
}

}  // namespace
