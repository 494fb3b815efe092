// Seeded random register sequences against output hashes recorded from an earlier build: the synthesis
// may be reworked for speed, but its samples must stay the same for every sequence. With
// ZEB_OPL_RECORD=FILE set the test writes the hashes to FILE instead of checking them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/chips/opl/synth.h"

namespace {

constexpr int kSeeds = 96;
constexpr int kBlocksPerSeed = 48;

struct Random {
  uint64_t state;
  uint32_t Next() {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((z ^ (z >> 31)) >> 16);
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
};

uint8_t OperatorRegister(Random& r) {
  static const uint8_t kGroups[] = {0x20, 0x40, 0x60, 0x80, 0xE0};
  return uint8_t(kGroups[r.Below(5)] + r.Below(0x16));  // slots 0..21, holes included
}

struct Write {
  uint8_t reg, value;
};

// One random write, weighted towards what makes the sound move: keys, drums, feedback, waveforms.
Write RandomWrite(Random& r) {
  uint32_t kind = r.Below(100);
  uint8_t value = uint8_t(r.Next());
  if (kind < 40) {
    return Write{OperatorRegister(r), value};
  } else if (kind < 50) {
    return Write{uint8_t(0xA0 + r.Below(9)), value};
  } else if (kind < 70) {
    return Write{uint8_t(0xB0 + r.Below(9)), value};  // key on or off with block and high frequency bits
  } else if (kind < 78) {
    return Write{uint8_t(0xC0 + r.Below(9)), value};
  } else if (kind < 88) {
    return Write{0xBD, value};  // tremolo and vibrato depth, rhythm mode, drum keys
  } else if (kind < 93) {
    return Write{0x01, uint8_t(value & 0x20)};
  } else if (kind < 96) {
    return Write{0x08, uint8_t(value & 0x7F)};  // note select; CSM stays off
  } else {
    return Write{uint8_t(r.Next()), value};  // anything else, holes and all
  }
}

uint64_t Hash(const std::vector<int16_t>& samples) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (int16_t v : samples) {
    for (int shift : {0, 8}) {
      h ^= uint8_t(uint16_t(v) >> shift);
      h *= 0x100000001B3ull;
    }
  }
  return h;
}

// How a seed's samples are made: by one chip in blocks, one sample at a time (so no stretch, block or silent
// pass spans two samples), or by copies that keep groups of channels apart, summed and clamped; a split run
// joins its copies into one chip halfway.
struct Making {
  bool one_by_one = false;
  std::vector<uint16_t> groups = {};
};

std::vector<int16_t> Make(std::vector<pc::opl::Synth>& chips, size_t length, bool one_by_one) {
  std::vector<int16_t> out(length);
  if (chips.size() == 1) {
    if (one_by_one) {
      for (size_t i = 0; i < length; ++i) chips[0].Generate(&out[i], 1);
    } else {
      chips[0].Generate(out.data(), out.size());
    }
    return out;
  }
  std::vector<int32_t> sum(length), part(length);
  for (pc::opl::Synth& chip : chips) {
    chip.GenerateSums(part.data(), length);
    for (size_t i = 0; i < length; ++i) sum[i] += part[i];
  }
  for (size_t i = 0; i < length; ++i) out[i] = int16_t(std::clamp(sum[i], -32768, 32767));
  return out;
}

std::vector<uint64_t> RunSeed(int seed, const Making& making = {}) {
  Random r{uint64_t(seed) * 0x1234567ull + 1};
  std::vector<pc::opl::Synth> chips(std::max<size_t>(1, making.groups.size()));
  for (size_t g = 0; g < making.groups.size(); ++g) chips[g].MakeOnly(making.groups[g]);
  std::vector<uint64_t> hashes;
  for (int block = 0; block < kBlocksPerSeed; ++block) {
    if (block == kBlocksPerSeed / 2 && chips.size() > 1) {
      for (size_t g = 1; g < chips.size(); ++g) chips[0].TakeChannels(chips[g], chips[g].Made());
      chips.resize(1);
      chips[0].MakeOnly(pc::opl::kAllChannels);
    }
    int writes = int(r.Below(block == 0 ? 120 : 24));
    for (int w = 0; w < writes; ++w) {
      Write write = RandomWrite(r);
      for (pc::opl::Synth& chip : chips) chip.Write(write.reg, write.value);
    }
    // Lengths from a single sample to several vibrato periods, so notes decay and release to the end.
    uint32_t pick = r.Below(10);
    size_t length = pick < 3 ? 1 + r.Below(300) : pick < 8 ? 1 + r.Below(3000) : 1 + r.Below(24000);
    hashes.push_back(Hash(Make(chips, length, making.one_by_one)));
  }
  return hashes;
}

std::string FixturePath() { return std::string(ZEB_SOURCE_DIR) + "/tests/pc_opl/golden_hashes.txt"; }

TEST(OplGolden, RandomRegisterSequencesMatchRecordedOutput) {
  if (const char* record = std::getenv("ZEB_OPL_RECORD")) {
    std::ofstream file(record);
    for (int seed = 0; seed < kSeeds; ++seed) {
      file << seed;
      for (uint64_t h : RunSeed(seed)) file << ' ' << std::hex << h << std::dec;
      file << '\n';
    }
    GTEST_SKIP() << "recorded to " << record;
  }
  std::ifstream file(FixturePath());
  ASSERT_TRUE(file) << FixturePath();
  int seeds_checked = 0;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    int seed = 0;
    in >> seed;
    std::vector<uint64_t> expected;
    uint64_t h = 0;
    while (in >> std::hex >> h) expected.push_back(h);
    ASSERT_EQ(expected.size(), size_t(kBlocksPerSeed)) << "seed " << seed;
    std::vector<uint64_t> actual = RunSeed(seed);
    for (size_t b = 0; b < actual.size(); ++b) {
      ASSERT_EQ(actual[b], expected[b]) << "seed " << seed << ", block " << b;
    }
    ++seeds_checked;
  }
  EXPECT_EQ(seeds_checked, kSeeds);
}

// The synthesis runs over blocks and stretches, and passes silent channels by their signs alone: the
// samples must be those of the chip taken one sample at a time.
TEST(OplGolden, BlocksAndStretchesGiveWhatSingleSamplesGive) {
  for (int seed : {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89}) {
    EXPECT_EQ(RunSeed(seed), RunSeed(seed, {.one_by_one = true})) << "seed " << seed;
  }
}

// Copies of the chip that each make some of its channels, every one told every write, add up to the chip,
// drums and all, with the drum channels together or apart; joined into one they carry on as the chip.
TEST(OplGolden, ChannelGroupsAddUpToTheChip) {
  const std::vector<std::vector<uint16_t>> splits = {
      {0x03F, 0x1C0}, {0x001, 0x002, 0x004, 0x018, 0x020, 0x1C0}, {0x049, 0x092, 0x124}, {0x0FF, 0x100}};
  for (const auto& groups : splits) {
    for (int seed : {0, 1, 2, 4, 7, 12, 30, 77}) {
      EXPECT_EQ(RunSeed(seed), RunSeed(seed, {.groups = groups})) << "seed " << seed << ", " << groups.size();
    }
  }
}

}  // namespace
