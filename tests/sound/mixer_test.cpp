// The voice mixer and the sample store over the machine's XMS driver: what each block takes from a
// voice's sample and what it adds into the mix buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <numeric>
#include <vector>

#include "program/bank/stage.h"
#include "pc/core/machine.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"
#include <algorithm>
#include <cstdio>
#include "program/sound/blaster.h"
#include "program/sound/samples.h"
#include "program/sound/voices.h"
#include "support/booted_machine.h"

namespace {

class Mixer : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::BootMachine();
    XmsInit();
    XmsEntry();
    CreateSamplePool();
    ClearVoices();
  }
  void TearDown() override {
    FreeSamplePool();
    pc::Shutdown();
    std::remove(kFile.c_str());
  }

  SampleHandle* Load(const std::vector<int8_t>& bytes) {
    {
      std::ofstream out(kFile, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    pc::rt::File file;
    EXPECT_TRUE(pc::rt::Reset(file, kFile, pc::rt::FileMode::kReadOnly));
    SampleHandle* sample = nullptr;
    LoadSample(file, sample, uint32_t(bytes.size()));
    pc::rt::Close(file);
    return sample;
  }

  // The bytes of a sample as they sit in XMS, read back through the driver.
  std::vector<uint8_t> Stored(const SampleHandle& s, uint32_t bytes) {
    pc::FarPtr buffer = pc::rt::GetMem(bytes + 2);
    XmsMove(XmsMoveRecord{(bytes + 1) & ~1u, s.handle, s.offset, 0, FarOffset(buffer)});
    const uint8_t* at = pc::Ptr(buffer);
    return std::vector<uint8_t>(at, at + bytes);
  }

  std::vector<int> Block() {
    RetireVoices();
    MixVoices();
    return std::vector<int>(MixBuffer.begin(), MixBuffer.end());
  }

  // Tests run as processes side by side in one folder: each its own file.
  const std::string kFile = "M" + std::to_string(getpid() % 10000000) + ".SMP";
};

// Sample byte i is i mod 100, so an output value tells which source byte it came from.
std::vector<int8_t> Ramp(size_t length) {
  std::vector<int8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = int8_t(i % 100);
  return bytes;
}

TEST_F(Mixer, ASlowSampleTakesTheCeilingOfItsBytesAndRetiresAtItsEnd) {
  SampleHandle* s = Load(Ramp(1000));
  StartVoice(s, 1, false, 0, 0, 0, 11025, 64);
  Block();
  EXPECT_EQ(Voices[0].position, 128) << "(256 x 11025 + 22221) div 22222";
  int blocks = 1;
  while (VoiceActive[0] && blocks < 20) {
    Block();
    ++blocks;
  }
  // 1000 bytes at 128 or 127 a block: the eighth block reaches the end, the ninth interrupt retires it.
  EXPECT_EQ(blocks, 9);
  EXPECT_EQ(ActiveVoices, 0);
}

TEST_F(Mixer, AtTheOutputRateEachOutputSampleIsOneSourceByte) {
  SampleHandle* s = Load(Ramp(600));
  StartVoice(s, 1, false, 0, 0, 0, kOutputRate, 64);
  std::vector<int> first = Block();
  EXPECT_EQ(Voices[0].owed, 0);
  EXPECT_EQ(Voices[0].position, 256);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(first[size_t(i)], i % 100) << i;
  std::vector<int> second = Block();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(second[size_t(i)], (256 + i) % 100) << i;
}

TEST_F(Mixer, VolumeScalesAndHalfRateRepeatsEachByteWithOwedSamplesCarried) {
  SampleHandle* s = Load(Ramp(2000));
  StartVoice(s, 1, false, 0, 0, 0, 11111, 32);
  std::vector<int> first = Block();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(first[size_t(i)], ((i / 2) % 100 * 32) >> 6) << i;
  // 11111 Hz steps exactly half a byte; the ceiling asks for 128 bytes, and nothing is owed.
  EXPECT_EQ(Voices[0].position, 128);
  EXPECT_EQ(Voices[0].owed, 0);
}

TEST_F(Mixer, ALoopPlaysTheWholeSampleOnceThenItsLoop) {
  SampleHandle* s = Load(Ramp(400));
  StartVoice(s, 1, true, 0, 100, 300, kOutputRate, 64);
  std::vector<int> heard;
  for (int b = 0; b < 4; ++b) {
    std::vector<int> block = Block();
    heard.insert(heard.end(), block.begin(), block.end());
  }
  std::vector<int> expected;
  for (int i = 0; i < 400; ++i) expected.push_back(i % 100);
  while (expected.size() < heard.size())
    for (int i = 100; i < 300; ++i) expected.push_back(i % 100);
  expected.resize(heard.size());
  EXPECT_EQ(heard, expected);
  EXPECT_TRUE(VoiceActive[0]);
}

TEST_F(Mixer, VoiceSlots) {
  SampleHandle* s = Load(Ramp(300));
  for (int i = 0; i < 9; ++i) StartVoice(s, uint8_t(i < 2 ? 7 : 20 + i), false, 0, 0, 0, 11025, 64);
  EXPECT_EQ(ActiveVoices, 8) << "the ninth is dropped";
  EXPECT_FALSE(VoicePlaying(28));
  StopVoices(7);
  EXPECT_EQ(ActiveVoices, 6) << "both slots with the id";
  EXPECT_FALSE(VoicePlaying(7));
  StartVoice(s, 9, false, 0, 0, 0, 11025, 64);
  EXPECT_EQ(Voices[0].id, 9) << "the lowest free slot";
  SetVoicePosition(9, 50);
  SetVoiceRate(9, 22222);
  SetVoiceVolume(9, 10);
  EXPECT_EQ(Voices[0].position, 50);
  EXPECT_EQ(Voices[0].rate, 22222u);
  EXPECT_EQ(Voices[0].volume, 10);
  EXPECT_EQ(Voices[1].id, 0) << "an empty slot is all zero";
}

TEST_F(Mixer, PooledSamplesFollowEachOtherAndAnOddOneGainsAByteTheNextOverwrites) {
  std::vector<int8_t> odd = {1, 2, 3, 4, 5}, next = {9, 8, 7};
  SampleHandle* a = Load(odd);
  SampleHandle* b = Load(next);
  EXPECT_EQ(a->offset, 0u);
  EXPECT_EQ(b->offset, 5u);
  EXPECT_EQ(a->handle, b->handle);
  EXPECT_EQ(Stored(*a, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 9, 8, 7}));
  FreeSample(a);
  EXPECT_EQ(a, nullptr);
}

TEST_F(Mixer, AnOddSampleEndingOnAKilobyteOfThePoolKeepsItsLastChunkAndPlaysToItsEnd) {
  SampleHandle* a = Load({1});
  SampleHandle* b = Load(Ramp(1023));  // ends at 1024: its last even move and fetch reach one byte further
  EXPECT_EQ(b->offset, 1u);
  std::vector<uint8_t> stored = Stored(*b, 1022);
  EXPECT_EQ(stored[1], 1);
  EXPECT_EQ(stored[1021], 1021 % 100);
  StartVoice(b, 5, false, 1023 - 255, 0, 0, kOutputRate, 64);  // an odd last piece: 255 bytes
  std::vector<int> mix = Block();
  EXPECT_EQ(mix[254], (1022 % 100) * 64 >> 6);
  FreeSample(a);
  FreeSample(b);
}

TEST_F(Mixer, ASampleOfItsOwnOutsideThePool) {
  FreeSamplePool();
  SampleHandle* a = Load(Ramp(3000));
  EXPECT_EQ(a->offset, 0u);
  EXPECT_NE(a->handle, 0);
  EXPECT_EQ(Stored(*a, 3000)[2999], 2999 % 100);
  FreeSample(a);
}

TEST(Conversion, ClipTableEndsAndTheFilterCarriesOver) {
  std::array<uint8_t, 256> out{};
  for (int v = -1024; v <= 1024; ++v) ClipTable[size_t(v + 1024)] = uint8_t(std::clamp(v, -128, 127) + 128);
  struct Case {
    int16_t mix, filter_before;
    uint8_t first_out;
    int16_t filter_after;
  };
  const Case cases[] = {
      {1024, 1024, 255, 1024}, {-1024, -1024, 0, -1024}, {0, 0, 128, 0}, {100, 0, 128 + 50, 99}, {-3, 0, 128 - 2, -3}};
  for (const Case& c : cases) {
    MixBuffer.fill(c.mix);
    FilterState = c.filter_before;
    ConvertMixBuffer(out.data());
    EXPECT_EQ(out[0], c.first_out) << c.mix;
    EXPECT_EQ(FilterState, c.filter_after) << c.mix;
  }
}

TEST(Conversion, TheDmaBufferNeverCrossesA64KbPage) {
  EXPECT_EQ(DmaBufferLinear(0x1FE00), 0x20000u) << "the first half would end exactly at the boundary";
  EXPECT_EQ(DmaBufferLinear(0x1FDFF), 0x1FDFFu);
  EXPECT_EQ(DmaBufferLinear(0x2FF00), 0x30100u);
}

}  // namespace
