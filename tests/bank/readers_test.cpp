#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "program/common/dos_memory.h"
#include "program/bank/bank.h"
#include "machine.h"
#include "pc/runtime/files.h"
#include "support/files.h"

namespace {

using banktest::FatalOf;

constexpr uint32_t kImageBytes = 777;  // the "program image" in front of the bank

std::vector<uint8_t> Pattern(uint32_t n, uint32_t seed) {
  std::vector<uint8_t> bytes(n);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = uint8_t(x >> 16);
  }
  return bytes;
}

std::vector<uint8_t> Scrambled(std::vector<uint8_t> bytes) {
  for (uint8_t& b : bytes) b ^= bank::kScrambleKey;
  return bytes;
}

// An issue file: an image, then a bank whose items the test places; ProgramFile opened on it.
class Reader : public ::testing::Test {
 protected:
  void SetUp() override {
    banktest::BootWith();
    if (!banktest::DosReady()) GTEST_SKIP() << "no DOS in this machine yet";
    if (!banktest::VgaReady()) GTEST_SKIP() << "no VGA in this machine yet";
    previous_exit_ = pc::rt::ExitProc;
    XmsInit();
    if (!XmsPresent()) GTEST_SKIP() << "no XMS driver in this machine yet";
    AllocateTextStage();
    WorkBuffer = DosAlloc(4096);
    ASSERT_FALSE(WorkBuffer.IsNull());
    path_ = scratch_ / "bank.exe";
  }
  void TearDown() override {
    if (ProgramFile.IsOpen()) pc::rt::Close(ProgramFile);
    banktest::RunExitChainDownTo(previous_exit_);
    pc::Shutdown();
  }

  // Places bytes at a bank offset; returns the offset.
  uint32_t Put(const std::vector<uint8_t>& bytes) {
    uint32_t at = uint32_t(bank_.size());
    bank_.insert(bank_.end(), bytes.begin(), bytes.end());
    return at;
  }
  void Open() {
    std::vector<uint8_t> file = Pattern(kImageBytes, 99);
    file.insert(file.end(), bank_.begin(), bank_.end());
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    ASSERT_TRUE(pc::rt::Reset(ProgramFile, path_.string(), pc::rt::FileMode::kReadOnly));
    uint32_t size = 0;
    ASSERT_TRUE(pc::rt::FileSize(ProgramFile, &size));
    BankBase = int32_t(size - bank_.size());
    IssueTable.BankSize = uint32_t(bank_.size());
    ASSERT_EQ(BankBase, int32_t(kImageBytes));
  }
  std::vector<uint8_t> Staged(uint32_t from, uint32_t n) {
    // The driver moves even lengths only.
    const pc::FarPtr scratch{0, 0x7000};
    MoveFromStage(from, scratch, (n + 1) & ~1u);
    return std::vector<uint8_t>(pc::Ptr(scratch), pc::Ptr(scratch) + n);
  }
  static std::vector<uint8_t> Video(uint32_t from, uint32_t n) {
    const uint8_t* at = pc::Ptr(pc::kTextVideoSeg, 0) + from;
    return std::vector<uint8_t>(at, at + n);
  }
  uint32_t Position() {
    uint32_t at = 0;
    EXPECT_TRUE(pc::rt::FilePos(ProgramFile, &at));
    return at - uint32_t(BankBase);
  }

  std::vector<uint8_t> bank_;
  testsupport::TempFolder scratch_{"zeb-bank"};
  std::filesystem::path path_;
  pc::rt::ExitProcedure previous_exit_ = nullptr;
};

// The DAC as the screen shows it, read back through its read index.
std::vector<uint8_t> Dac() {
  pc::Out8(0x3C7, 0);
  std::vector<uint8_t> rgb(768);
  for (uint8_t& c : rgb) c = pc::In8(0x3C9);
  return rgb;
}

class TextSizes : public Reader, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(TextSizes, ReadTextScreenStagesEveryChunk) {
  const uint32_t size = GetParam();
  std::vector<uint8_t> text = Pattern(size, size);
  Put(Pattern(33, 1));
  uint32_t at = Put(Scrambled(text));
  Put(Pattern(500, 2));
  Open();
  pc::Out8(0x3C8, 0);
  for (int i = 0; i < 768; ++i) pc::Out8(0x3C9, 0x2A);
  pc::Ptr(pc::kTextVideoSeg, 0)[0] = 0x5A;
  SeekBank(at);
  ReadTextScreen(WorkBuffer, size);
  EXPECT_EQ(Position(), at + size);
  // The blank row follows at the next even offset: an odd last chunk is staged a byte longer.
  const uint32_t even = (size + 1) & ~1u;
  ASSERT_EQ(Staged(0, size), text);
  EXPECT_EQ(Staged(even, kRowBytes), std::vector<uint8_t>(kRowBytes, 0));
  EXPECT_EQ(Video(160, kShownBytes), Staged(0, kShownBytes));
  EXPECT_EQ(Video(0, 1)[0], 0x5A) << "row 0 is the viewer's status line";
  EXPECT_EQ(Dac(), std::vector<uint8_t>(768, 0)) << "the palette is blacked out while the rows change";
}

// A text shorter than the screen is shown over blank rows, never over the rows of the text staged before it.
TEST_F(Reader, AShortTextLeavesNoRowOfTheTextBeforeItOnTheScreen) {
  std::vector<uint8_t> before = Pattern(200 * kRowBytes, 7), after = Pattern(3 * kRowBytes + 1, 8);
  uint32_t long_at = Put(Scrambled(before));
  uint32_t short_at = Put(Scrambled(after));
  Open();
  SeekBank(long_at);
  ReadTextScreen(WorkBuffer, uint32_t(before.size()));
  SeekBank(short_at);
  ReadTextScreen(WorkBuffer, uint32_t(after.size()));
  ASSERT_EQ(Staged(0, uint32_t(after.size())), after);
  const uint32_t blank_from = uint32_t(after.size()) + 1, screen_end = 25 * kRowBytes;
  EXPECT_EQ(Staged(blank_from, screen_end - blank_from), std::vector<uint8_t>(screen_end - blank_from, 0));
  EXPECT_EQ(Video(kRowBytes + blank_from, 24 * kRowBytes - blank_from),
            std::vector<uint8_t>(24 * kRowBytes - blank_from, 0));
}

INSTANTIATE_TEST_SUITE_P(Boundaries, TextSizes,
                         ::testing::Values(0u, 1u, 159u, 160u, 32000u, 63999u, 64000u, 64001u, 128000u, 150001u));

class CharSizes : public Reader, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(CharSizes, ReadCharScreenExpandsWithAttribute6) {
  const uint32_t size = GetParam();
  std::vector<uint8_t> chars = Pattern(size, size + 5);
  std::vector<uint8_t> cells;
  for (uint8_t c : chars) {
    cells.push_back(c);
    cells.push_back(0x06);
  }
  uint32_t at = Put(Scrambled(chars));
  Put(Pattern(100, 3));
  Open();
  SeekBank(at);
  ReadCharScreen(WorkBuffer, size);
  EXPECT_EQ(Position(), at + size);
  ASSERT_EQ(Staged(0, 2 * size), cells);
  EXPECT_EQ(Staged(2 * size, kRowBytes), std::vector<uint8_t>(kRowBytes, 0));
  EXPECT_EQ(Video(160, kShownBytes), Staged(0, kShownBytes));
}

INSTANTIATE_TEST_SUITE_P(Boundaries, CharSizes, ::testing::Values(0u, 1u, 80u, 31999u, 32000u, 32001u, 64001u));

TEST_F(Reader, ReadKeyedScreenDeciphersAcrossChunks) {
  const uint32_t size = 64001 + 64000;
  std::vector<uint8_t> text = Pattern(size, 7);
  std::vector<uint8_t> stored = text;
  KeyStream stream;
  StartKeyStream(stream, "Zebra");
  ApplyKeyStream(stream, stored.data(), size);
  uint32_t at = Put(Scrambled(stored));
  Open();
  SeekBank(at);
  ReadKeyedScreen(WorkBuffer, "Zebra", size);
  ASSERT_EQ(Staged(0, size), text);
  EXPECT_EQ(Staged(size + 1, kRowBytes), std::vector<uint8_t>(kRowBytes, 0));
}

TEST_F(Reader, WrongKeyGivesOtherText) {
  std::vector<uint8_t> text = Pattern(1000, 8);
  std::vector<uint8_t> stored = text;
  KeyStream stream;
  StartKeyStream(stream, "right");
  ApplyKeyStream(stream, stored.data(), 1000);
  uint32_t at = Put(Scrambled(stored));
  Open();
  SeekBank(at);
  ReadKeyedScreen(WorkBuffer, "wrong", 1000);
  EXPECT_NE(Staged(0, 1000), text);
}

TEST_F(Reader, ShowStagedRowsFetchesARowMoreThanItShows) {
  std::vector<uint8_t> text = Pattern(4000, 9);
  uint32_t at = Put(Scrambled(text));
  Open();
  SeekBank(at);
  ReadTextScreen(WorkBuffer, 4000);
  const pc::FarPtr destination{0, 0x6000};
  std::fill_n(pc::Ptr(destination), 1000, uint8_t(0xAA));
  std::fill_n(pc::Ptr(WorkBuffer), 2000, uint8_t(0xBB));
  ShowStagedRows(WorkBuffer, 320, destination, 801);  // rounded down to 800
  std::vector<uint8_t> buffer(pc::Ptr(WorkBuffer), pc::Ptr(WorkBuffer) + 961);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 960),
            std::vector<uint8_t>(text.begin() + 320, text.begin() + 1280));
  EXPECT_EQ(buffer[960], 0xBB);
  std::vector<uint8_t> shown(pc::Ptr(destination), pc::Ptr(destination) + 801);
  EXPECT_EQ(std::vector<uint8_t>(shown.begin(), shown.begin() + 800),
            std::vector<uint8_t>(text.begin() + 320, text.begin() + 1120));
  EXPECT_EQ(shown[800], 0xAA);
}

TEST_F(Reader, MenuRecordStringAndSectionNumber) {
  MenuRecord menu;
  menu.LeftCount = 9;
  menu.RightCount = 9;
  menu.Offset[18] = 123456;
  menu.ItemKind[17] = 3;
  menu.TickerSize = 278;
  std::vector<uint8_t> record(bank::kMenuRecordSize);
  bank::EncodeMenuRecord(menu, record.data());
  uint32_t menu_at = Put(Scrambled(record));
  const std::string word = "A password of 25 letters!";
  ASSERT_EQ(word.size(), 25u);
  uint32_t word_at = Put(Scrambled(std::vector<uint8_t>(word.begin(), word.end())));
  Put(Scrambled({'X', 'Y', 'Z'}));
  std::vector<uint8_t> section = Pattern(480, 4);
  section.push_back(3);
  uint32_t section_at = Put(Scrambled(section));
  Open();

  MenuRecord back;
  ReadMenuRecord(menu_at, back);
  EXPECT_EQ(back.RightCount, 9);
  EXPECT_EQ(back.Offset[18], 123456u);
  EXPECT_EQ(back.ItemKind[17], 3);
  EXPECT_EQ(back.TickerSize, 278u);

  EXPECT_EQ(ReadBankString(word_at, 25), word);
  EXPECT_EQ(ReadBankString(word_at, 3), "A p");
  EXPECT_EQ(ReadBankString(word_at, 200), word) << "no bank string is longer than 25";

  SeekBank(section_at);
  EXPECT_EQ(ReadSectionText(480), 3);
  EXPECT_EQ(Staged(0, 480), std::vector<uint8_t>(section.begin(), section.begin() + 480));
}

// A short read is as much an error as a failed one: an item cut off by the end of the file, and an
// offset beyond it.
TEST_F(Reader, ReadsPastTheEndOfTheFileAreFatal) {
  uint32_t at = Put(Scrambled(Pattern(1000, 5)));
  Open();
  const pc::FarPtr guard{uint16_t(0), uint16_t(WorkBuffer.seg + 0x1000)};
  pc::Ptr(guard)[0] = 0x77;
  struct Case {
    const char* what;
    std::function<void()> read;
  };
  const uint32_t past = uint32_t(bank_.size()) + 10;
  const Case cases[] = {
      {"text cut short",
       [&] {
         SeekBank(at);
         ReadTextScreen(WorkBuffer, 1001);
       }},
      {"text in a second chunk",
       [&] {
         SeekBank(0);
         ReadTextScreen(WorkBuffer, 64001);
       }},
      {"characters cut short",
       [&] {
         SeekBank(at + 500);
         ReadCharScreen(WorkBuffer, 501);
       }},
      {"keyed text cut short",
       [&] {
         SeekBank(at);
         ReadKeyedScreen(WorkBuffer, "k", 2000);
       }},
      {"section number missing",
       [&] {
         SeekBank(at);
         ReadSectionText(1000);
       }},
      {"menu record past the end",
       [&] {
         MenuRecord m;
         ReadMenuRecord(past, m);
       }},
      {"menu record cut short",
       [&] {
         MenuRecord m;
         ReadMenuRecord(at, m);
       }},
      {"string past the end", [&] { ReadBankString(past, 10); }},
      {"string cut short", [&] { ReadBankString(at + 995, 10); }},
  };
  for (const Case& c : cases) EXPECT_EQ(FatalOf(c.read), "File Read Error") << c.what;
  EXPECT_EQ(pc::Ptr(guard)[0], 0x77) << "nothing was read beyond WorkBuffer";
}

TEST_F(Reader, ClosedFileIsFatal) {
  Put(Pattern(10, 1));
  Open();
  pc::rt::Close(ProgramFile);
  EXPECT_EQ(FatalOf([] { SeekBank(0); }), "File Read Error");
  EXPECT_EQ(FatalOf([] { ReadBank(WorkBuffer, 4); }), "File Read Error");
}

}  // namespace

// Offsets and sizes are checked in 64-bit arithmetic against the bank: nothing wraps into the image.
TEST_F(Reader, ItemsOutsideTheBankAreReadErrors) {
  uint32_t text_at = Put(Scrambled(Pattern(320, 7)));
  MenuRecord crowded;
  crowded.LeftCount = 33;
  crowded.RightCount = 1;
  std::vector<uint8_t> record(bank::kMenuRecordSize);
  bank::EncodeMenuRecord(crowded, record.data());
  uint32_t crowded_at = Put(Scrambled(record));
  crowded.LeftCount = 16;
  crowded.RightCount = 16;
  bank::EncodeMenuRecord(crowded, record.data());
  uint32_t full_at = Put(Scrambled(record));
  Open();
  const uint32_t end = uint32_t(bank_.size());
  const uint32_t wraps_to_image = uint32_t(0) - uint32_t(kImageBytes);
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* fatal;
  };
  const Case cases[] = {
      {"seek to the end", [&] { SeekBank(end); }, "(no Fatal)"},
      {"seek past the end", [&] { SeekBank(end + 1); }, "File Read Error"},
      {"seek near 2^32", [&] { SeekBank(0xFFFFFFF0u); }, "File Read Error"},
      {"seek wrapping to the image", [&] { SeekBank(wraps_to_image); }, "File Read Error"},
      {"item wrapping past 2^32", [&] { SeekBankItem(0xFFFFF000u, 0x2000, 16); }, "File Read Error"},
      {"item inside", [&] { SeekBankItem(text_at, 160, 160); }, "(no Fatal)"},
      {"item one byte too long", [&] { SeekBankItem(end - 16, 0, 17); }, "File Read Error"},
      {"text running past the end",
       [&] {
         SeekBank(text_at);
         ReadTextScreen(WorkBuffer, end - text_at + 1);
       },
       "File Read Error"},
      {"text of 2^32 - 1 bytes",
       [&] {
         SeekBank(text_at);
         ReadCharScreen(WorkBuffer, 0xFFFFFFFFu);
       },
       "File Read Error"},
      {"section text with no number behind",
       [&] {
         SeekBank(end - 160);
         ReadSectionText(160);
       },
       "File Read Error"},
      {"menu of 33 + 1 items",
       [&] {
         MenuRecord m;
         ReadMenuRecord(crowded_at, m);
       },
       "File Read Error"},
      {"menu of 16 + 16 items",
       [&] {
         MenuRecord m;
         ReadMenuRecord(full_at, m);
       },
       "(no Fatal)"},
  };
  for (const Case& c : cases) EXPECT_EQ(FatalOf(c.call), c.fatal) << c.name;
}
