// Reading the card's place from the BLASTER variable DOS gives the program.
#include <gtest/gtest.h>

#include "pc/core/machine.h"
#include "program/sound/blaster.h"
#include "support/booted_machine.h"

namespace {

TEST(ParseBlaster, FieldsAnywhereInAnyCase) {
  struct Case {
    const char* blaster;
    bool valid;
    uint16_t port;
    uint8_t irq, dma;
  };
  const Case cases[] = {
      {"A220 I5 D1 T3", true, 0x220, 5, 1},
      {"a220 i7 d1", true, 0x220, 7, 1},
      {"A220 I10 D3", true, 0x220, 10, 3},
      {"T6 D0 H5 A240 I2 P330", true, 0x240, 2, 0},
      {"A220 I5", false, 0, 0, 0},    // no D field
      {"A220 I5 D", false, 0, 0, 0},  // a field that does not convert
      {"AG20 I5 D1", false, 0, 0, 0},
      {"A220 I5 D5", false, 0, 0, 0},   // no page register for channel 5
      {"A220 I16 D1", false, 0, 0, 0},  // no interrupt controller line 16
      {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    pc::MachineConfig config;
    config.blaster = c.blaster;
    testsupport::BootMachine(config);
    uint16_t port = 0;
    uint8_t irq = 0, dma = 0;
    EXPECT_EQ(ParseBlaster(port, irq, dma), c.valid) << c.blaster;
    if (c.valid) {
      EXPECT_EQ(port, c.port) << c.blaster;
      EXPECT_EQ(irq, c.irq) << c.blaster;
      EXPECT_EQ(dma, c.dma) << c.blaster;
    }
    pc::Shutdown();
  }
}

}  // namespace
