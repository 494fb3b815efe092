// Menu trees a hostile or careless author could make, appended to the sample issue's bank at test time:
// a chain of thousands of sub-menu records, records that open the next one twice (a diamond, 2^n paths
// to the last), and a menu that repeats the whole bank as its articles. The export and the menu search
// must finish within their time limit and a bounded output, each record once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "frontends/issue_file.h"
#include "program/bank/bank.h"
#include "program/bank/issue_layout.h"
#include "support/files.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

class MenuShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = testsupport::ReadFileBytes(fs::path(ZEB_BINARY_DIR) / "ZEB-29");
    auto at = frontends::FindWrittenIssueTable(file_);
    ASSERT_TRUE(at.has_value());
    slot_ = *at;
    bank::DecodeIssueTable(file_.data() + slot_, table_);
  }

  // Appends bytes to the bank (scrambled when asked) and returns their bank offset.
  uint32_t Append(std::vector<uint8_t> bytes, bool scramble) {
    if (scramble) Unscramble(bytes.data(), uint32_t(bytes.size()));
    uint32_t offset = table_.BankSize;
    file_.insert(file_.end(), bytes.begin(), bytes.end());
    table_.BankSize += uint32_t(bytes.size());
    return offset;
  }
  // A one-row menu screen holding `label`.
  uint32_t AppendScreen(const std::string& label) {
    std::vector<uint8_t> row(160);
    for (size_t i = 0; i < 80; ++i) {
      row[2 * i] = uint8_t(i < label.size() ? label[i] : ' ');
      row[2 * i + 1] = 7;
    }
    return Append(row, true);
  }
  // `count` records one after the other from the bank's end; record k's items all open record k + 1
  // (the last record's open nothing). Returns the first record's offset.
  uint32_t AppendChain(int count, int items_each, const std::string& label) {
    uint32_t screen = AppendScreen(label);
    uint32_t first = table_.BankSize;
    std::vector<uint8_t> records;
    for (int k = 0; k < count; ++k) {
      bank::MenuRecord r;
      r.LeftCount = k + 1 < count ? uint16_t(items_each) : 0;
      r.FirstRow = 12;
      r.LeftX = 7;
      r.LeftWidth = 30;
      r.Offset[0] = screen;
      r.Size[0] = 160;
      for (int i = 1; i <= items_each; ++i) {
        r.ItemKind[size_t(i - 1)] = 0;
        r.Offset[size_t(i)] = first + uint32_t(k + 1) * uint32_t(bank::kMenuRecordSize);
      }
      std::vector<uint8_t> bytes(bank::kMenuRecordSize);
      bank::EncodeMenuRecord(r, bytes.data());
      records.insert(records.end(), bytes.begin(), bytes.end());
    }
    Append(records, true);
    return first;
  }
  // The root's first item opens the record at offset.
  void HangFromRoot(uint32_t offset) {
    table_.RootMenu.ItemKind[0] = 0;
    table_.RootMenu.Offset[1] = offset;
    table_.RootMenu.Size[1] = 0;
  }

  testsupport::ChildRun Run(const std::vector<std::string>& args, std::chrono::seconds limit) {
    std::vector<uint8_t> table(bank::kIssueTableCapacity);
    bank::EncodeIssueTable(table_, table.data());
    std::vector<uint8_t> bytes = file_;
    std::copy(table.begin(), table.begin() + long(bank::IssueTableSize()), bytes.begin() + long(slot_));
    fs::path exe = dir_ / "ZEB-29";
    fs::remove(exe);
    testsupport::WriteWholeFile(exe, std::string(bytes.begin(), bytes.end()));
    fs::permissions(exe, fs::perms::owner_all);
    std::vector<std::string> all = {"--video=none"};
    all.insert(all.end(), args.begin(), args.end());
    testsupport::ChildOptions options;
    options.directory = dir_;
    options.err_into_out = true;
    return testsupport::RunChild(exe, all, limit, options);
  }

  size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  testsupport::TempFolder scratch_{"zeb-menu-shapes"};
  const fs::path& dir_ = scratch_.Path();
  std::vector<uint8_t> file_;
  size_t slot_ = 0;
  bank::IssueTable table_;
};

TEST_F(MenuShapes, AChainOfSixThousandRecordsIsExportedAndSearchedToItsEnd) {
  constexpr int kRecords = 6000;
  HangFromRoot(AppendChain(kRecords, 1, "DEEP MENU"));
  testsupport::ChildRun run = Run({"/txtfile"}, std::chrono::seconds(60));
  ASSERT_EQ(run.status, 0) << run.out.substr(0, 2000);
  EXPECT_NE(run.out.find("] 100%"), std::string::npos);
  std::string text = testsupport::ReadWholeFile(dir_ / "ZEB-29.TXT");
  EXPECT_EQ(Count(text, "\r\nDEEP MENU\r\n"), size_t(kRecords)) << "every record's screen once";

  // The search in the options walks the same chain: it ends, and the reader is back in the options.
  testsupport::WriteWholeFile(dir_ / "search.scn",
                              "until text \"Press F1 for Options\" within 10s\nwait 2s\nkey F1\n"
                              "until text \"OPTIONS\" within 5s\nwait 1s\nkey Up Up Enter\nwait 1s\n"
                              "type \"qz#qz\"\nkey Enter\nwait 2s\nuntil text \"Music Vol\" within 20s\n");
  testsupport::ChildRun search = Run({"--script=search.scn", "/nointro"}, std::chrono::seconds(120));
  EXPECT_EQ(search.status, 0) << search.out;
}

TEST_F(MenuShapes, RecordsOpeningTheNextTwiceAreExportedOnceEach) {
  constexpr int kRecords = 24;  // 2^24 paths to the last
  HangFromRoot(AppendChain(kRecords, 2, "DIAMOND"));
  testsupport::ChildRun run = Run({"/txtfile"}, std::chrono::seconds(60));
  ASSERT_FALSE(run.timed_out) << "every path walked: 2^24 of them";
  EXPECT_EQ(run.status, 0) << run.out.substr(0, 2000);
  std::string text = testsupport::ReadWholeFile(dir_ / "ZEB-29.TXT");
  EXPECT_EQ(Count(text, "\r\nDIAMOND\r\n"), size_t(kRecords));
  EXPECT_LT(text.size(), 4u * table_.BankSize);
}

// Every item of the root is the whole bank read as an article: about 36 MB of text from a bank of 2 MB.
// The export stops at its bound with the read error, and the reader's earlier text version stays.
TEST_F(MenuShapes, AnExportPastItsBoundIsRefusedAndKeepsTheEarlierFile) {
  testsupport::WriteWholeFile(dir_ / "ZEB-29.TXT", "the reader's earlier text version\r\n");
  bank::MenuRecord& root = table_.RootMenu;
  root.LeftCount = 16;
  root.RightCount = 16;
  for (size_t i = 1; i <= 32; ++i) {
    root.ItemKind[i - 1] = 1;
    root.Offset[i] = 0;
    root.Size[i] = table_.BankSize;
  }
  root.ExportFlag = 0;
  testsupport::ChildRun run = Run({"/txtfile"}, std::chrono::seconds(60));
  ASSERT_FALSE(run.timed_out);
  EXPECT_LT(run.status, 128);
  EXPECT_NE(run.out.find("File Read Error"), std::string::npos)
      << run.out.substr(run.out.size() > 500 ? run.out.size() - 500 : 0);
  EXPECT_EQ(testsupport::ReadWholeFile(dir_ / "ZEB-29.TXT"), "the reader's earlier text version\r\n");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"ZEB-29", "ZEB-29.TXT"})) << "no part-written file left behind";
}

// A complete export replaces the earlier file; one that cannot be put in place (a folder holds the
// name) is a write error and leaves nothing of itself.
TEST_F(MenuShapes, OnlyACompleteExportTakesTheName) {
  testsupport::WriteWholeFile(dir_ / "ZEB-29.TXT", "old");
  ASSERT_EQ(Run({"/txtfile"}, std::chrono::seconds(60)).status, 0);
  EXPECT_GT(fs::file_size(dir_ / "ZEB-29.TXT"), 100000u);
  fs::remove(dir_ / "ZEB-29.TXT");
  fs::create_directories(dir_ / "ZEB-29.TXT" / "inside");
  testsupport::ChildRun blocked = Run({"/txtfile"}, std::chrono::seconds(60));
  EXPECT_NE(blocked.out.find("File Write Error"), std::string::npos) << blocked.out;
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 2u) << "the issue and the folder only";
  EXPECT_TRUE(fs::exists(dir_ / "ZEB-29.TXT" / "inside"));
}

}  // namespace
