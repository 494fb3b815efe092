// A whole issue built from a manifest that uses every field: the file's shape, the table read back, and
// every stored form turned back by the engine's own readers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "program/bank/bank.h"
#include "program/bank/issue_layout.h"
#include "pc/chips/vga/fonts/fonts.h"
#include "pc/core/memory.h"
#include "support/build_fixture.h"
#include "support/process.h"
#include "tools/zeb-build/picture_import.h"
#include "tools/zeb-build/stored_forms.h"

namespace zebbuild {
namespace {

// The smallest module the builder takes: a header with one order and one empty pattern, no samples.
std::string SmallModule() {
  std::string m(1084 + 1024, '\0');
  m[950] = 1;
  m.replace(1080, 4, "M.K.");
  return m;
}

const char* kFullIssue = R"([issue]
name = "FULL-1"
title = "FULL ISSUE #1"
idle_ticks = 250
effects_xms_kb = 3
exit_text = { file = "bye.txt", rows = 2, attribute = 0x1E }
opening_text = "a.txt"
title_picture = "p.gif"
closing_picture = "q.gif"
intro_picture_b = "p.gif"
game_pictures = ["p.gif", "q.gif"]

[settings]
music_volume = 10
effect_volume = 9
tune = 1
rotate_music = true
mouse_support = false
brightness = 6
font = 3
[settings.defaults]
music_volume = 16
font = 11

[sound_effects]
samples = ["fx1.raw", "", "fx3.raw"]

[music]
opening = 1
opening_fallback = 0
closing = 0
closing_fallback = 1
[[music.tunes]]
display = "First (c) Us"
kind = "adlib"
file = "t1.bin"
[[music.tunes]]
display = "Second (c) Us"
kind = "module"
file = "t2.bin"

[[sections]]
title = "MONDAY"
file = "a.txt"
entries = [{ name = "Start", row = 1 }, { name = "Second", row = 2 }]

[menu]
first_row = 3
left_x = 2
left_width = 30
right_x = 40
right_width = 30
screen = "menu.txt"
ticker = ["Hello", "World!"]
export_flag = 0

[[menu.left]]
kind = "article"
file = "a.txt"
attribute = 0x1F
trigger_row = 7
trigger_sound = "s.snd"
sound_before = "s.snd"
picture_after = "p.gif"

[[menu.left]]
kind = "plain_article"
file = "a.txt"

[[menu.left]]
kind = "keyed_article"
file = "a.txt"
key = "Zebra"

[[menu.left]]
kind = "section_article"
section = 1

[[menu.left]]
kind = "game"
password = "STRIPES"

[[menu.left]]
kind = "locked_menu"
password = "STRIPES"
[menu.left.menu]
first_row = 4
left_x = 5
left_width = 10
screen = "menu.txt"
export_flag = 1
[[menu.left.menu.left]]
kind = "exit"

[[menu.right]]
kind = "menu"
[menu.right.menu]
first_row = 5
left_x = 3
left_width = 12
screen = "menu.txt"
[[menu.right.menu.left]]
kind = "article"
file = "a.txt"
attribute = 0x1F
[[menu.right.menu.left]]
kind = 127

[[menu.right]]
kind = "program"
file = "prog.exe"

[[menu.right]]
kind = "quiz"
file = "quiz.dat"

[[menu.right]]
kind = "search"

[[menu.right]]
kind = 13
)";

class BuiltIssue : public testing::Test {
 protected:
  BuiltIssue() : folder_("full") {
    folder_.Write("bye.txt", "Goodbye.\n");
    picture_one_ = ConvertToEngineGif(std::vector<uint8_t>(320 * 200 * 4, 0x40), 320, 200);
    picture_two_ = ConvertToEngineGif(std::vector<uint8_t>(320 * 200 * 4, 0xC0), 320, 200);
    folder_.Write("p.gif", std::string(picture_one_.begin(), picture_one_.end()));
    folder_.Write("q.gif", std::string(picture_two_.begin(), picture_two_.end()));
    folder_.Write("fx1.raw", std::string(100, '\x10'));
    folder_.Write("fx3.raw", std::string(1500, '\x20'));
    folder_.Write("t1.bin", "tune one bytes");
    folder_.Write("t2.bin", SmallModule());
    folder_.Write("s.snd", "stored sample");
    folder_.Write("prog.exe", "MZ a program");
    folder_.Write("quiz.dat", std::string(200, 'q'));
  }

  std::vector<uint8_t> picture_one_, picture_two_;

  void BuildIt() {
    Problems problems;
    ASSERT_EQ(folder_.Build(kFullIssue, problems), 0) << problems.Text();
    file_ = folder_.Read("issue");
    engine_ = folder_.Read("engine");
    auto marker = std::search(file_.begin(), file_.end(), bank::kIssueTableMarker,
                              bank::kIssueTableMarker + bank::kIssueTableMarkerSize);
    ASSERT_NE(marker, file_.end());
    table_at_ = size_t(marker - file_.begin()) + bank::kIssueTableMarkerSize;
    bank::DecodeIssueTable(file_.data() + table_at_, table_);
    base_ = file_.size() - table_.BankSize;
  }

  // The stored bytes of an item, unscrambled as the engine's reader does.
  std::vector<uint8_t> Unscrambled(uint32_t offset, uint32_t size) {
    std::vector<uint8_t> bytes(file_.begin() + long(base_ + offset), file_.begin() + long(base_ + offset + size));
    Unscramble(bytes.data(), uint32_t(bytes.size()));
    return bytes;
  }
  std::vector<uint8_t> Plain(uint32_t offset, uint32_t size) {
    return std::vector<uint8_t>(file_.begin() + long(base_ + offset), file_.begin() + long(base_ + offset + size));
  }
  bank::MenuRecord SubMenu(uint32_t offset) {
    std::vector<uint8_t> bytes = Unscrambled(offset, bank::kMenuRecordSize);
    bank::MenuRecord record;
    bank::DecodeMenuRecord(bytes.data(), record);
    return record;
  }
  std::string ArticleRow(const std::vector<uint8_t>& cells, int row) {
    std::string text;
    for (int col = 0; col < 80; ++col) text += char(cells[size_t(row) * 160 + size_t(col) * 2]);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  IssueFolder folder_;
  std::vector<uint8_t> file_, engine_;
  size_t table_at_ = 0, base_ = 0;
  bank::IssueTable table_;
};

TEST_F(BuiltIssue, IsTheEngineWithItsTableThenTheBank) {
  BuildIt();
  // Everything outside the table's place is the engine's, byte for byte; the bank follows the engine.
  EXPECT_EQ(base_, engine_.size());
  EXPECT_TRUE(std::equal(engine_.begin(), engine_.begin() + long(table_at_), file_.begin()));
  size_t after = table_at_ + bank::IssueTableSize();
  EXPECT_TRUE(std::equal(engine_.begin() + long(after), engine_.end(), file_.begin() + long(after)));
  std::vector<uint8_t> encoded(bank::IssueTableSize());
  bank::EncodeIssueTable(table_, encoded.data());
  EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), file_.begin() + long(table_at_)));

  struct stat st;
  ASSERT_EQ(stat(folder_.Path("issue").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("issue.part")));
}

TEST_F(BuiltIssue, TheSameSourcesGiveTheSameBytes) {
  BuildIt();
  std::vector<uint8_t> first = file_;
  std::filesystem::remove(folder_.Path("issue"));
  BuildIt();
  EXPECT_EQ(first, file_);
}

TEST_F(BuiltIssue, TheTableHoldsTheManifestsValues) {
  BuildIt();
  const bank::IssueTable& t = table_;
  EXPECT_EQ(t.IssueName, "FULL-1");
  EXPECT_EQ(t.TitleText, "FULL ISSUE #1");
  EXPECT_EQ(t.IdleTicks, 250);
  EXPECT_EQ(t.EffectsXmsKb, 3);
  const bank::MenuRecord& root = t.RootMenu;
  EXPECT_EQ(root.LeftCount, 6);
  EXPECT_EQ(root.RightCount, 5);
  EXPECT_EQ(root.FirstRow, 3);
  EXPECT_EQ(root.LeftX, 2);
  EXPECT_EQ(root.LeftWidth, 30);
  EXPECT_EQ(root.RightX, 40);
  EXPECT_EQ(root.RightWidth, 30);
  EXPECT_EQ(root.ExportFlag, 0);
  std::vector<uint16_t> kinds(root.ItemKind.begin(), root.ItemKind.begin() + 11);
  EXPECT_EQ(kinds, (std::vector<uint16_t>{1, 2, 12, 3, 8, 9, 0, 7, 6, 4, 13}));
  EXPECT_EQ(root.TriggerRow[0], 7);
  EXPECT_EQ(root.Offset[0], bank::kBankSignatureSize);  // the menu screen first, behind the signature
  EXPECT_EQ(root.Size[0], 24u * 160u);
  EXPECT_EQ(root.Size[10], 0u);  // the search item has no data
  EXPECT_EQ(root.Offset[11], 0u);

  // One stored sample serves the two places that name it.
  EXPECT_NE(root.SoundBefore[0], 0u);
  EXPECT_EQ(root.SoundBefore[0], root.TriggerSound[0]);
  EXPECT_EQ(root.SoundAfter[0], 0u);
  std::string sample = "stored sample";
  EXPECT_EQ(Plain(root.SoundBefore[0], 13), std::vector<uint8_t>(sample.begin(), sample.end()));
  EXPECT_EQ(root.PictureAfterOffset[0], t.TitlePicture.offset);
  EXPECT_EQ(root.PictureAfterSize[0], picture_one_.size());
  EXPECT_EQ(root.PictureBeforeSize[0], 0u);
  EXPECT_EQ(t.IntroPictureB.offset, t.TitlePicture.offset);
  EXPECT_EQ(t.IntroPictureA.size, 0u);
  EXPECT_EQ(t.ReaderFormPicture.size, 0u);
  // The game's backdrops are made again in the upper 128 colours, so they are stored apart.
  EXPECT_NE(t.GamePictureOffset[0], t.TitlePicture.offset);
  EXPECT_NE(t.GamePictureOffset[1], t.ClosingPicture.offset);
  EXPECT_GT(t.GamePictureSize[1], 0u);
  EXPECT_EQ(Plain(t.GamePictureOffset[1], 6), (std::vector<uint8_t>{'G', 'I', 'F', '8', '7', 'a'}));
  EXPECT_EQ(t.GamePictureSize[2], 0u);
  EXPECT_EQ(Plain(t.ClosingPicture.offset, 6), (std::vector<uint8_t>{'G', 'I', 'F', '8', '7', 'a'}));

  ASSERT_EQ(t.TuneCount, 2);
  EXPECT_EQ(t.Tunes[0].Display, "First (c) Us");
  EXPECT_EQ(t.Tunes[0].Kind, 1);
  EXPECT_EQ(t.Tunes[1].Kind, 0);
  EXPECT_EQ(t.Tunes[0].Offset, 0u);
  EXPECT_EQ(t.Tunes[1].Offset, 14u);
  std::string tune = SmallModule();
  EXPECT_EQ(t.Tunes[1].Size, tune.size());
  EXPECT_EQ(Plain(t.TuneDataOffset + t.Tunes[1].Offset, uint32_t(tune.size())),
            std::vector<uint8_t>(tune.begin(), tune.end()));
  EXPECT_EQ(t.TuneNumbers, (std::array<uint8_t, 4>{1, 0, 0, 1}));

  EXPECT_EQ(t.Sections[0].Title, "MONDAY");
  EXPECT_EQ(t.Sections[0].Entries[0].Name, "Start");
  EXPECT_EQ(t.Sections[0].Entries[1].Offset, 160u);
  EXPECT_EQ(t.Sections[0].TextSize, 320u);
  EXPECT_EQ(t.SectionOffset[1], 0u);
  EXPECT_EQ(t.BankSize, file_.size() - engine_.size());
}

TEST_F(BuiltIssue, TextFormsComeBackThroughTheEnginesReaders) {
  BuildIt();
  const bank::MenuRecord& root = table_.RootMenu;

  // Character/attribute text: scrambled.
  std::vector<uint8_t> article = Unscrambled(root.Offset[1], root.Size[1]);
  ASSERT_EQ(root.Size[1], 320u);
  EXPECT_EQ(ArticleRow(article, 0), "An article.");
  EXPECT_EQ(article[1], 0x1F);

  // Character-only text: 80 bytes a row, expanded by the reader with its attribute.
  ASSERT_EQ(root.Size[2], 160u);
  std::vector<uint8_t> chars = Unscrambled(root.Offset[2], root.Size[2]);
  const pc::FarPtr scratch{0, 0x3000};
  std::copy(chars.begin(), chars.end(), pc::Ptr(scratch));
  ExpandChars(scratch, uint16_t(chars.size()), kCharAttribute);
  std::vector<uint8_t> expanded(pc::Ptr(scratch), pc::Ptr(scratch) + 2 * chars.size());
  EXPECT_EQ(ArticleRow(expanded, 1), "Two lines.");
  EXPECT_EQ(expanded[3], kCharAttribute);

  // Keyed text: the right key gives the text back, a wrong one does not.
  std::vector<uint8_t> keyed = Unscrambled(root.Offset[3], root.Size[3]);
  std::vector<uint8_t> wrong = keyed;
  ::KeyStream stream;
  StartKeyStream(stream, "Zebra");
  ApplyKeyStream(stream, keyed.data(), 100);  // in two pieces, as the reader's chunks go
  ApplyKeyStream(stream, keyed.data() + 100, uint32_t(keyed.size() - 100));
  EXPECT_EQ(ArticleRow(keyed, 0), "An article.");
  StartKeyStream(stream, "zebra");
  ApplyKeyStream(stream, wrong.data(), uint32_t(wrong.size()));
  EXPECT_NE(ArticleRow(wrong, 0), "An article.");

  // A section article shares the section's text; the scrambled number behind it picks the table.
  EXPECT_EQ(root.Offset[4], table_.SectionOffset[0]);
  EXPECT_EQ(root.Size[4], 320u);
  std::vector<uint8_t> section = Unscrambled(root.Offset[4], root.Size[4] + 1);
  EXPECT_EQ(section.back(), 1);
  EXPECT_EQ(ArticleRow(section, 1), "Two lines.");

  // The game's password and the locked menu's: a bank string, the record right behind it.
  EXPECT_EQ(root.Size[5], 7u);
  std::vector<uint8_t> password = Unscrambled(root.Offset[6], root.Size[6]);
  EXPECT_EQ(std::string(password.begin(), password.end()), "STRIPES");
  bank::MenuRecord locked = SubMenu(root.Offset[6] + root.Size[6]);
  EXPECT_EQ(locked.LeftCount, 1);
  EXPECT_EQ(locked.FirstRow, 4);
  EXPECT_EQ(locked.ExportFlag, 1);
  EXPECT_EQ(locked.ItemKind[0], 13);

  bank::MenuRecord sub = SubMenu(root.Offset[7]);
  EXPECT_EQ(sub.LeftCount, 2);
  EXPECT_EQ(sub.LeftX, 3);
  EXPECT_EQ(sub.ItemKind[1], 127);
  EXPECT_EQ(sub.Offset[1], root.Offset[1]);  // the same article, stored once
  EXPECT_EQ(ArticleRow(Unscrambled(sub.Offset[0], sub.Size[0]), 23), "row 24");

  std::vector<uint8_t> program = Unscrambled(root.Offset[8], root.Size[8]);
  EXPECT_EQ(std::string(program.begin(), program.end()), "MZ a program");

  std::vector<uint8_t> exit_text = Unscrambled(table_.ExitText.offset, table_.ExitText.size);
  ASSERT_EQ(exit_text.size(), 320u);
  EXPECT_EQ(ArticleRow(exit_text, 0), "Goodbye.");
  EXPECT_EQ(exit_text[1], 0x1E);
  EXPECT_EQ(exit_text[161], 0x07);  // the padding row

  std::vector<uint8_t> ticker = Plain(root.TickerOffset, root.TickerSize);
  EXPECT_EQ(std::string(ticker.begin(), ticker.end()), std::string("\x05Hello\x06World!\0", 14));
}

TEST_F(BuiltIssue, SettingsAndEffectLengthsDecodeAsTheEngineReadsThem) {
  BuildIt();
  std::vector<uint8_t> settings = Plain(table_.OptionsDefaultsOffset, 14);
  EXPECT_EQ(std::vector<uint8_t>(settings.begin(), settings.begin() + 7), (std::vector<uint8_t>{10, 9, 1, 1, 0, 6, 3}));
  // The defaults record: byte 6 first with byte 5 still stored, down to byte 0 with byte 6 already plain.
  uint8_t* b = settings.data() + 7;
  for (int i = 6; i >= 0; --i) b[i] = uint8_t(b[i] ^ bank::kSettingsMask ^ b[(i + 6) % 7]);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 7), (std::vector<uint8_t>{16, 9, 1, 1, 0, 6, 11}));

  // Fifteen length fields, each XORed with its place in the area, halves swapped, then the mask.
  uint32_t at = table_.SoundEffectTableOffset;
  std::vector<uint32_t> lengths;
  for (int effect = 0; effect < 15; ++effect) {
    std::vector<uint8_t> field = Plain(at, 4);
    uint32_t v = uint32_t(field[0]) | uint32_t(field[1]) << 8 | uint32_t(field[2]) << 16 | uint32_t(field[3]) << 24;
    v ^= at - table_.SoundEffectTableOffset;
    v = (v << 16) | (v >> 16);
    v ^= bank::kEffectLengthMask;
    lengths.push_back(v);
    at += 4 + v;
  }
  EXPECT_EQ(lengths, (std::vector<uint32_t>{100, 0, 1500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Plain(table_.SoundEffectTableOffset + 4 + 100 + 4 + 4, 1)[0], 0x20);
}

TEST(SmallIssue, DefaultsGiveTheEngineSoundPlaces) {
  IssueFolder folder("defaults");
  Problems problems;
  ASSERT_EQ(folder.Build(kSmallIssue, problems), 0) << problems.Text();
  std::vector<uint8_t> file = folder.Read("issue");
  std::vector<uint8_t> engine = folder.Read("engine");
  bank::IssueTable t;
  bank::DecodeIssueTable(file.data() + bank::FindIssueTableSlot(engine.data(), engine.size()), t);
  size_t base = file.size() - t.BankSize;
  EXPECT_EQ(t.SoundEffectTableOffset, 0u);  // no effects area: the digital sound stays off
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + long(base + t.OptionsDefaultsOffset),
                                 file.begin() + long(base + t.OptionsDefaultsOffset + 7)),
            (std::vector<uint8_t>{12, 12, 0, 0, 0, 7, 0}));
  // Every font slot holds the machine's own character set until the issue brings fonts.
  ASSERT_GE(file.size(), base + t.FontTableOffset + 12 * 4096);
  for (int k = 0; k < 12; ++k) {
    EXPECT_TRUE(std::equal(pc::fonts::Font8x16(), pc::fonts::Font8x16() + 4096,
                           file.begin() + long(base + t.FontTableOffset + k * 4096)))
        << k;
  }
  EXPECT_EQ(t.TuneCount, 0);
  EXPECT_EQ(t.RootMenu.TickerSize, 0u);
  EXPECT_EQ(t.RootMenu.Size[0], 24u * 160u);
}

TEST(KeyStreamWalk, MatchesTheRegisterByHand) {
  // Key "A": fed 1 then 'A' gives 0141h; the first text byte feeds the length byte again:
  // 4100h XOR T[01h] (1021h) XOR 1 = 5120h, so the first stream byte is 20h.
  std::vector<uint8_t> stream = KeyStream("A", 2);
  EXPECT_EQ(stream[0], 0x20);
  EXPECT_EQ(Crc16Entry(1), 0x1021);
  // An empty key leaves the register at 0, so the text is only scrambled.
  EXPECT_EQ(KeyStream("", 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  std::vector<uint8_t> engine(2, 0);
  ::KeyStream state;
  StartKeyStream(state, "A");
  ApplyKeyStream(state, engine.data(), 2);
  EXPECT_EQ(engine, stream);
}

TEST(Command, ProblemsGiveStatusOneAndWriteNothing) {
  IssueFolder folder("command");
  folder.Write("issue.toml", "bogus = 1\n" + std::string(kSmallIssue));
  const std::vector<std::string> args = {"--engine", folder.Path("engine"), "--output", folder.Path("issue"),
                                         folder.Path("issue.toml")};
  testsupport::ChildRun run = testsupport::RunChild(ZEB_BUILD_EXE, args, std::chrono::seconds(60));
  ASSERT_TRUE(!run.timed_out && run.status < 128) << "it did not end by itself: " << run.status;
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(std::filesystem::exists(folder.Path("issue")));
  EXPECT_NE(run.err.find(folder.Path("issue.toml") + ":1: unknown key 'bogus' in the manifest"), std::string::npos)
      << run.err;

  folder.Write("issue.toml", kSmallIssue);
  run = testsupport::RunChild(ZEB_BUILD_EXE, args, std::chrono::seconds(60));
  ASSERT_TRUE(!run.timed_out && run.status < 128) << "it did not end by itself: " << run.status;
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::filesystem::exists(folder.Path("issue")));
}

}  // namespace
}  // namespace zebbuild
