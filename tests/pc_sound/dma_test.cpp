// The DMA controller seen from both sides: the driver's ports and a device pulling bytes.
#include <gtest/gtest.h>

#include <vector>

#include "pc/chips/dma/dma.h"
#include "pc/core/memory.h"
#include "sound_card.h"

namespace {
using namespace sound_test;

std::vector<uint8_t> Pull(int channel, size_t count) {
  std::vector<uint8_t> out(count);
  out.resize(pc::dma::ReadFromMemory(channel, out.data(), count));
  return out;
}

uint16_t ReadAddress(int channel) {
  pc::Out8(0x0C, 0);
  uint8_t low = pc::In8(uint16_t(2 * channel));
  return uint16_t(low | pc::In8(uint16_t(2 * channel)) << 8);
}

class Dma : public ::testing::Test {
 protected:
  void SetUp() override {
    BootWith("");
    // Four bytes straddling the end of page 2: the address must wrap to the page's start, not run on.
    const uint8_t bytes[] = {1, 2, 3, 4};
    pc::Mem()[0x2FFFE] = bytes[0];
    pc::Mem()[0x2FFFF] = bytes[1];
    pc::Mem()[0x20000] = bytes[2];
    pc::Mem()[0x20001] = bytes[3];
    pc::Mem()[0x30000] = 0xEE;
  }
  void TearDown() override { pc::Shutdown(); }
};

TEST_F(Dma, AutoInitialiseWrapsInsideThePageAndReloadsAtTerminalCount) {
  ProgramDma(3, kAutoInitRead, 0x2FFFE, 4);
  EXPECT_EQ(Pull(3, 6), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2}));
  EXPECT_FALSE(pc::dma::Masked(3));
  EXPECT_EQ(ReadAddress(3), 0x0000);
  EXPECT_EQ(pc::In8(0x08) & 0x0F, 0x08) << "terminal count of channel 3";
  EXPECT_EQ(pc::In8(0x08) & 0x0F, 0x00) << "the status read clears it";
}

TEST_F(Dma, SingleCycleMasksItselfAtTerminalCount) {
  ProgramDma(1, kSingleRead, 0x2FFFE, 4);
  EXPECT_EQ(Pull(1, 6), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_TRUE(pc::dma::Masked(1));
  EXPECT_EQ(pc::dma::CurrentCount(1), 0xFFFF);
  EXPECT_EQ(pc::In8(0x08) & 0x0F, 0x02);
  EXPECT_TRUE(Pull(1, 1).empty());
}

TEST_F(Dma, DecrementingWrapsInsideThePageTheOtherWay) {
  ProgramDma(1, kAutoInitRead | 0x20, 0x20001, 4);
  EXPECT_EQ(Pull(1, 6), (std::vector<uint8_t>{4, 3, 2, 1, 4, 3}));
  EXPECT_EQ(ReadAddress(1), 0xFFFF);
}

TEST_F(Dma, AddressesPastTheMemoryFloatHigh) {
  pc::Mem()[0x11FFEE] = 7;
  pc::Mem()[0x11FFEF] = 8;
  ProgramDma(1, kSingleRead, 0x11FFEE, 4);
  EXPECT_EQ(Pull(1, 4), (std::vector<uint8_t>{7, 8, 0xFF, 0xFF}));
  EXPECT_TRUE(pc::dma::Masked(1));
}

TEST_F(Dma, AMaskedChannelDeliversNothingAndMasterClearMasksAll) {
  ProgramDma(0, kAutoInitRead, 0x2FFFE, 4);
  pc::Out8(0x0A, 0x04);
  EXPECT_TRUE(Pull(0, 4).empty());
  pc::Out8(0x0A, 0x00);
  EXPECT_EQ(Pull(0, 1), (std::vector<uint8_t>{1}));
  pc::Out8(0x0D, 0);
  EXPECT_TRUE(pc::dma::Masked(0));
}

TEST_F(Dma, RegistersReadBackThroughTheFlipFlop) {
  ProgramDma(2, kSingleRead, 0x21234, 0x100);
  EXPECT_EQ(pc::In8(0x81), 0x02);
  EXPECT_EQ(ReadAddress(2), 0x1234);
  Pull(2, 0x10);
  EXPECT_EQ(ReadAddress(2), 0x1244);
  pc::Out8(0x0C, 0);
  uint8_t low = pc::In8(0x05);
  EXPECT_EQ(low | pc::In8(0x05) << 8, 0xEF);
}

}  // namespace
