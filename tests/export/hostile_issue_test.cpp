// Issues a hostile author could make, built at test time from the sample issue: names that try to leave
// the folder, and sub-menus that lead back to themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "program/bank/bank.h"
#include "program/bank/issue_layout.h"
#include "frontends/issue_file.h"
#include "support/files.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ReadFileBytes;

// Standard output and error together, as a reader's terminal shows them; killed when it has not ended
// after a minute.
testsupport::ChildRun RunFor(const fs::path& program, const std::vector<std::string>& args, const fs::path& dir) {
  testsupport::ChildOptions options;
  options.directory = dir;
  options.err_into_out = true;
  return testsupport::RunChild(program, args, std::chrono::seconds(60), options);
}

class HostileIssue : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<testsupport::TempFolder>("zeb-hostile");
    root_ = scratch_->Path();
    dir_ = root_ / "reader";
    fs::create_directories(dir_);
    file_ = ReadFileBytes(fs::path(ZEB_BINARY_DIR) / "ZEB-29");
    auto at = frontends::FindWrittenIssueTable(file_);
    ASSERT_TRUE(at.has_value());
    slot_ = *at;
    bank::DecodeIssueTable(file_.data() + slot_, table_);
    bank_base_ = file_.size() - table_.BankSize;
  }
  void TearDown() override { scratch_.reset(); }

  // A scrambled menu record written into the bank at offset.
  void PutRecord(uint32_t offset, const bank::MenuRecord& record) {
    std::vector<uint8_t> bytes(bank::kMenuRecordSize);
    bank::EncodeMenuRecord(record, bytes.data());
    Unscramble(bytes.data(), uint32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), file_.begin() + long(bank_base_ + offset));
  }
  // The root's first article big enough to hold n records: its bytes are the author's to fill.
  uint32_t RoomForRecords(int n) const {
    const bank::MenuRecord& m = table_.RootMenu;
    for (int i = 0; i < m.LeftCount + m.RightCount; ++i)
      if (m.ItemKind[i] == 1 && m.Size[i + 1] >= n * bank::kMenuRecordSize) return m.Offset[i + 1];
    ADD_FAILURE() << "no article big enough";
    return 0;
  }
  // A sub-menu record showing the root's screen, whose one item is a sub-menu at `next`.
  bank::MenuRecord SubMenuPointingAt(uint32_t next) const {
    bank::MenuRecord r = table_.RootMenu;
    r.LeftCount = 1;
    r.RightCount = 0;
    r.ItemKind[0] = 0;
    r.Offset[1] = next;
    r.ExportFlag = 0;
    r.PictureBeforeOffset[0] = r.PictureAfterOffset[0] = r.PictureBeforeSize[0] = r.PictureAfterSize[0] = 0;
    return r;
  }

  struct Run {
    int status = -1;
    std::string out;
  };
  Run TextVersion() { return Start({"/txtfile"}); }
  // The issue as the reader runs it, driven by a scenario.
  Run Browse(const std::string& script) {
    std::ofstream(root_ / "script.txt") << script;
    return Start({"--script=" + (root_ / "script.txt").string(), "/nointro"});
  }
  Run Start(std::vector<std::string> args) {
    std::vector<uint8_t> table(bank::kIssueTableCapacity);
    bank::EncodeIssueTable(table_, table.data());
    std::copy(table.begin(), table.begin() + long(bank::IssueTableSize()), file_.begin() + long(slot_));
    fs::path exe = root_ / "issue";
    fs::remove(exe);
    std::ofstream(exe, std::ios::binary).write(reinterpret_cast<const char*>(file_.data()), long(file_.size()));
    fs::permissions(exe, fs::perms::owner_all);
    args.insert(args.begin(), "--video=none");
    testsupport::ChildRun run = RunFor(exe, args, dir_);
    testsupport::WriteWholeFile(root_ / "out.txt", run.out);  // kept beside the issue, for a failing run
    return {run.status, run.out};
  }
  size_t Entries(const fs::path& dir) const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
  }

  std::unique_ptr<testsupport::TempFolder> scratch_;
  fs::path root_, dir_;
  std::vector<uint8_t> file_;
  size_t slot_ = 0, bank_base_ = 0;
  bank::IssueTable table_;
};

TEST_F(HostileIssue, AnIssueNameThatIsNoPlainFileNameIsAReadError) {
  for (const char* name : {"../ZSEC", "/tmp/ZS", "CON", "nul", "A.B", "", "A B", "ZEB\x1b]0;", "A\\B", "C:X"}) {
    table_.IssueName = name;
    Run run = TextVersion();
    EXPECT_NE(run.out.find("File Read Error"), std::string::npos) << name << ": " << run.out;
    EXPECT_EQ(Entries(dir_), 0u) << name;
    EXPECT_EQ(Entries(root_), 3u) << name << ": only the reader's folder, the issue and its output";
  }
  table_.IssueName = "OK-29";
  Run run = TextVersion();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(fs::exists(dir_ / "OK-29.TXT"));
}

TEST_F(HostileIssue, ASubMenuLeadingBackToItselfEndsWithAReadError) {
  for (int records : {1, 2}) {
    SetUp();
    uint32_t first = RoomForRecords(records);
    for (int i = 0; i < records; ++i) {
      uint32_t here = first + uint32_t(i) * bank::kMenuRecordSize;
      uint32_t next = i + 1 == records ? first : here + bank::kMenuRecordSize;
      PutRecord(here, SubMenuPointingAt(next));
    }
    table_.RootMenu.ItemKind[0] = 0;
    table_.RootMenu.Offset[1] = first;
    table_.RootMenu.PictureBeforeOffset[0] = table_.RootMenu.PictureBeforeSize[0] = 0;
    Run run = TextVersion();
    EXPECT_NE(run.out.find("File Read Error"), std::string::npos) << records << ": " << run.out;
    EXPECT_LT(run.status, 128) << "no crash";
  }
  // The search of the menu walks the same records; the reader walking them goes on as deep as they like.
  Run search = Browse(
      "until text \"Press F1 for Options\" within 10s\nwait 2s\nkey F1\nuntil text \"OPTIONS\" within 5s\n"
      "wait 1s\nkey Up Up Enter\nwait 1s\ntype \"zzz\"\nkey Enter\nwait 5s\n");
  EXPECT_NE(search.out.find("File Read Error"), std::string::npos) << search.out;
  EXPECT_LT(search.status, 128) << "no crash";
  Run walk = Browse(
      "until text \"Press F1 for Options\" within 10s\nwait 2s\n"
      "key Enter\nwait 2s\nkey Enter\nwait 2s\nkey Enter\nwait 2s\nexpect text \"Press F1 for Options\"\n");
  EXPECT_EQ(walk.status, 0) << walk.out;
}

}  // namespace

namespace {

struct EngineRun {
  int status = -1;
  std::string out;
};

EngineRun RunEngineOn(const fs::path& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "--video=none");
  testsupport::ChildRun run = RunFor(fs::path(ZEB_BINARY_DIR) / "zebrolux-engine", args, dir);
  testsupport::WriteWholeFile(dir / "engine-out.txt", run.out);
  return {run.status < 128 ? run.status : -1, run.out};
}

TEST(IssueAsData, TheEngineReadsAnIssueFileAsItsOwnProgramWouldAndRefusesOtherFiles) {
  testsupport::TempFolder scratch("zeb-as-data");
  const fs::path& dir = scratch.Path();
  fs::create_directories(dir / "own");
  // Not executable: read as data, it never needs to be.
  fs::copy_file(fs::path(ZEB_BINARY_DIR) / "ZEB-29", dir / "issue.zeb");
  fs::permissions(dir / "issue.zeb", fs::perms(0644));
  EngineRun as_data = RunEngineOn(dir, {"issue.zeb", "/txtfile"});
  EXPECT_EQ(as_data.status, 0) << as_data.out;

  testsupport::RunChild(fs::path(ZEB_BINARY_DIR) / "ZEB-29", {"--video=none", "/txtfile"}, std::chrono::seconds(60),
                        {.directory = dir / "own"});
  std::vector<uint8_t> mine = ReadFileBytes(dir / "ZEB-29.TXT"), own = ReadFileBytes(dir / "own" / "ZEB-29.TXT");
  EXPECT_GT(mine.size(), 100000u);
  EXPECT_TRUE(mine == own) << "the same text as the issue's own program writes";

  std::ofstream(dir / "notes.txt") << "just a text file";
  EngineRun refused = RunEngineOn(dir, {"notes.txt"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("is not a Zebrolux issue"), std::string::npos) << refused.out;
  EngineRun nothing = RunEngineOn(dir, {});
  EXPECT_EQ(nothing.status, 2);
  EXPECT_NE(nothing.out.find("ISSUE"), std::string::npos) << nothing.out;
}

}  // namespace
