// The loader over small modules written byte by byte: tags, the two header forms, samples and the
// conversion of notes into cells.
#include "mod_fixture.h"

namespace {

using modtest::ModTest;
using modtest::ModWriter;
using modtest::Note;

struct TagCase {
  const char* tag;
  int channels_written;
  int status;
  int channels;  // when loaded
};

class Tags : public ModTest, public ::testing::WithParamInterface<TagCase> {};

TEST_P(Tags, TagDecidesChannelsOrRefusal) {
  const TagCase& t = GetParam();
  ModWriter mod;
  mod.tag = t.tag;
  mod.channels = t.channels_written;
  mod.samples[1] = modtest::RampSample(100);
  mod.At(0, 1, t.channels_written - 1) = Note{428, 1, 0xC, 33};
  EXPECT_EQ(Load(mod), t.status);
  EXPECT_EQ(ModuleLoaded, t.status == 0);
  if (t.status != 0) return;
  EXPECT_EQ(ModChannelCount, t.channels);
  // The cell lands at row 1 of the last channel only if cells are channels-a-row.
  const PatternCell& cell = Cell(0, 1, t.channels - 1);
  EXPECT_EQ(cell.period, 428);
  EXPECT_EQ(cell.note, 13);
  EXPECT_EQ(cell.sample, 1);
  EXPECT_EQ(cell.effect, 0xC);
  EXPECT_EQ(cell.parameter, 33);
  EXPECT_EQ(ModSamples[1].length, 100);
}

INSTANTIATE_TEST_SUITE_P(Loader, Tags,
                         ::testing::Values(TagCase{"M.K.", 4, 0, 4}, TagCase{"M!K!", 4, 0, 4}, TagCase{"2CHN", 2, 0, 2},
                                           TagCase{"3CHN", 3, 0, 3}, TagCase{"04CH", 4, 0, 4}, TagCase{"6CHN", 6, 1, 0},
                                           TagCase{"8CHN", 8, 1, 0}, TagCase{"10CH", 10, 1, 0},
                                           // A channel tag whose number does not convert keeps four.
                                           TagCase{"XCHN", 4, 0, 4}, TagCase{"ABCH", 4, 0, 4}));

TEST_F(ModTest, NoTagIsAFifteenSampleModuleReadFromByte600) {
  ModWriter mod;
  mod.tag = "";
  mod.song_length = 2;
  mod.orders[0] = 0;
  mod.orders[1] = 1;
  mod.samples[1] = modtest::RampSample(64);
  mod.samples[15] = modtest::RampSample(32, 40);
  mod.samples[16] = modtest::RampSample(20);  // not in this form: never written
  mod.At(1, 63, 3) = Note{113, 15, 0xF, 3};
  // Behind the module: more bytes, which must not be taken for it.
  ASSERT_EQ(Load(mod, 33), 0);
  EXPECT_EQ(ModSampleCount, 15);
  EXPECT_EQ(SongLength, 2);
  EXPECT_EQ(PatternCount, 2);
  EXPECT_EQ(Cell(1, 63, 3).period, 113);
  EXPECT_EQ(Cell(1, 63, 3).sample, 15);
  EXPECT_EQ(ModSamples[15].length, 32);
  EXPECT_EQ(ModSamples[15].volume, 40);
  EXPECT_EQ(ModSamples[16].length, 0);
  ASSERT_NE(ModSampleHandles[15], nullptr);
  EXPECT_EQ(ModSampleHandles[15]->length, 32u);
  EXPECT_EQ(ModSampleHandles[15]->offset - ModSampleHandles[1]->offset, 64u) << "samples follow each other";
}

TEST_F(ModTest, SampleRecordsKeepBytesAndLoops) {
  ModWriter mod;
  modtest::SampleSpec one_word = modtest::RampSample(400);
  one_word.loop_start_words = 10, one_word.loop_length_words = 1;
  modtest::SampleSpec looped = modtest::RampSample(400);
  looped.loop_start_words = 50, looped.loop_length_words = 100;  // bytes 100..300
  looped.finetune = 15;
  looped.volume = 80;  // more than a tracker writes: kept as it stands
  modtest::SampleSpec overlong = modtest::RampSample(400);
  overlong.loop_start_words = 150, overlong.loop_length_words = 100;  // past the end: cut to it
  mod.samples[1] = one_word;
  mod.samples[2] = looped;
  mod.samples[3] = overlong;
  ASSERT_EQ(Load(mod), 0);
  EXPECT_EQ(ModSamples[1].loop_start, 0);
  EXPECT_EQ(ModSamples[1].loop_end, 0) << "a loop of one word does not loop";
  EXPECT_EQ(ModSamples[2].loop_start, 100);
  EXPECT_EQ(ModSamples[2].loop_end, 300);
  EXPECT_EQ(ModSamples[2].finetune, 15);
  EXPECT_EQ(ModSamples[2].volume, 80);
  EXPECT_STREQ(ModSamples[2].name, "sample 2");
  EXPECT_EQ(ModSamples[3].loop_start, 300);
  EXPECT_EQ(ModSamples[3].loop_end, 400);
  EXPECT_EQ(ModSamples[0].length, 0);
}

TEST_F(ModTest, AnOrderAbove127AnywhereRefusesTheHeader) {
  ModWriter mod;
  mod.song_length = 1;
  mod.orders[100] = 128;  // far beyond the song length
  mod.pattern_count = 1;
  EXPECT_EQ(Load(mod), 2);
  EXPECT_FALSE(ModuleLoaded);
}

TEST_F(ModTest, PatternCountFollowsTheHighestOrderEvenBeyondTheSongLength) {
  ModWriter mod;
  mod.song_length = 1;
  mod.orders[0] = 0;
  mod.orders[5] = 3;
  mod.samples[1] = modtest::RampSample(10);
  ASSERT_EQ(Load(mod), 0);
  EXPECT_EQ(PatternCount, 4);
  EXPECT_EQ(ModSampleHandles[1]->length, 10u) << "samples read from behind all four patterns";
}

TEST_F(ModTest, APeriodOutsideRowZeroKeepsItsPeriodWithNoteIndexZero) {
  ModWriter mod;
  mod.At(0, 0, 0) = Note{1712, 0, 0, 0};
  mod.At(0, 0, 1) = Note{56, 0, 0, 0};
  ASSERT_EQ(Load(mod), 0);
  EXPECT_EQ(Cell(0, 0, 0).period, 1712);
  EXPECT_EQ(Cell(0, 0, 0).note, 0);
  EXPECT_EQ(Cell(0, 0, 1).note, 48);
}

TEST_F(ModTest, AShortHeaderOrPatternsGiveStatusTwoAndNoModule) {
  ModWriter mod;
  auto bytes = mod.Bytes();
  for (size_t cut : {size_t(500), bytes.size() - 10}) {
    {
      std::ofstream out(kFile, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(cut));
    }
    pc::rt::File file;
    ASSERT_TRUE(pc::rt::Reset(file, kFile, pc::rt::FileMode::kReadOnly));
    LoadModule(file);
    pc::rt::Close(file);
    EXPECT_EQ(LoadStatus, 2) << cut;
    EXPECT_FALSE(ModuleLoaded);
  }
}

TEST_F(ModTest, UnloadFreesPatternsAndEmptiesTheRecords) {
  ModWriter mod;
  mod.samples[1] = modtest::RampSample(100);
  uint32_t heap = pc::rt::MemAvail();
  ASSERT_EQ(Load(mod), 0);
  EXPECT_LT(pc::rt::MemAvail(), heap);
  UnloadModule();
  EXPECT_FALSE(ModuleLoaded);
  EXPECT_EQ(ModSampleHandles[1], nullptr);
  EXPECT_EQ(ModSamples[1].length, 0);
  EXPECT_EQ(pc::rt::MemAvail(), heap) << "patterns, buffers and sample records all given back";
}

TEST_F(ModTest, PeriodTableRowsAndFinetunes) {
  EXPECT_EQ(PeriodTable[0][0], 856);
  EXPECT_EQ(PeriodTable[0][47], 56);
  const uint16_t row8[] = {907, 856, 808, 762};
  const uint16_t row15[] = {862, 814, 768, 725};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(PeriodTable[8][size_t(n)], row8[n]);
    EXPECT_EQ(PeriodTable[15][size_t(n)], row15[n]);
  }
  for (int row = 0; row < 16; ++row) {
    int finetune = row < 8 ? row : row - 16;
    for (int n = 0; n < 48; ++n) {
      if (n >= 36) {
        EXPECT_EQ(PeriodTable[size_t(row)][size_t(n)], PeriodTable[size_t(row)][size_t(n - 12)] / 2);
      }
      if (n > 0) {
        EXPECT_LT(PeriodTable[size_t(row)][size_t(n)], PeriodTable[size_t(row)][size_t(n - 1)]);
      }
      // Each row lies its finetune's eighths of a semitone from row 0: within a sixteenth of a semitone,
      // or the rounding of a period in the short upper octaves.
      double expected = PeriodTable[0][size_t(n)] * std::pow(2.0, -finetune / 96.0);
      double period = PeriodTable[size_t(row)][size_t(n)];
      if (n >= 24) EXPECT_NEAR(period, expected, 1.5) << row << " " << n;
      else EXPECT_NEAR(period / expected, 1.0, 0.0037) << row << " " << n;
    }
  }
}

}  // namespace

namespace {

// Takes heap blocks until no more than `left` bytes remain free; gives them back on destruction.
struct HeapSqueeze {
  explicit HeapSqueeze(uint32_t left) {
    while (pc::rt::MemAvail() > left) {
      uint32_t take = std::min<uint32_t>(pc::rt::MaxAvail(), pc::rt::MemAvail() - left);
      if (take < 16) break;
      pc::FarPtr block = pc::rt::GetMem(take);
      if (block.IsNull()) break;
      blocks.push_back({block, take});
    }
  }
  ~HeapSqueeze() {
    for (auto& [block, bytes] : blocks) pc::rt::FreeMem(block, bytes);
  }
  std::vector<std::pair<pc::FarPtr, uint32_t>> blocks;
};

TEST_F(ModTest, OutOfMemoryIsStatusThreeAndGivesEverythingBack) {
  ModWriter mod;
  mod.song_length = 1;
  mod.orders[1] = 9;  // ten patterns of 1536 bytes each
  mod.samples[1] = modtest::RampSample(100);
  for (uint32_t left : {4000u, 11000u + 3 * 1536u}) {
    HeapSqueeze squeeze(left);
    uint32_t before = pc::rt::MemAvail();
    EXPECT_EQ(Load(mod), 3) << left;
    EXPECT_FALSE(ModuleLoaded);
    EXPECT_EQ(pc::rt::MemAvail(), before) << "buffers and the patterns allocated so far are freed";
  }
  EXPECT_EQ(Load(mod), 0) << "with the memory back the module loads";
}

}  // namespace
