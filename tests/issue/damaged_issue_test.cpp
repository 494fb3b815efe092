// Damaged copies of the sample issue, made at test time from the built one: cut, lengthened, with offsets
// past the bank's end or near 2^32 in the issue table, with more menu items than a record holds, and with
// random bytes over parts of the bank. Each must end cleanly with "File Read Error" or run normally:
// never a crash, a hang, or a read or write outside the bank.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "program/bank/issue_layout.h"
#include "support/files.h"
#include "support/process.h"

namespace fs = std::filesystem;
using testsupport::ChildRun;

namespace {

const fs::path kIssue = fs::path(ZEB_BINARY_DIR) / "ZEB-29";

// The issue's bytes with its table found and decoded: the marker whose table describes a bank that
// really sits at the end of the file.
struct Issue {
  std::string bytes;
  size_t table_at = 0;
  bank::IssueTable table;
  uint32_t bank_base = 0;

  static Issue Load() {
    Issue issue;
    issue.bytes = testsupport::ReadWholeFile(kIssue);
    const std::string marker(bank::kIssueTableMarker, bank::kIssueTableMarkerSize);
    for (size_t at = issue.bytes.find(marker); at != std::string::npos; at = issue.bytes.find(marker, at + 1)) {
      size_t table_at = at + marker.size();
      if (table_at + bank::kIssueTableCapacity > issue.bytes.size()) break;
      bank::IssueTable table;
      bank::DecodeIssueTable(reinterpret_cast<const uint8_t*>(issue.bytes.data()) + table_at, table);
      if (table.BankSize < bank::kBankSignatureSize || table.BankSize > issue.bytes.size()) continue;
      size_t base = issue.bytes.size() - table.BankSize;
      if (issue.bytes.compare(base, bank::kBankSignatureSize, bank::kBankSignature) != 0) continue;
      issue.table_at = table_at;
      issue.table = table;
      issue.bank_base = uint32_t(base);
      return issue;
    }
    ADD_FAILURE() << "no issue table in " << kIssue;
    return issue;
  }

  // The bytes with the table re-encoded after `change`.
  std::string WithTable(const std::function<void(bank::IssueTable&)>& change) const {
    bank::IssueTable t = table;
    change(t);
    std::string out = bytes;
    std::vector<uint8_t> encoded(bank::IssueTableSize());
    bank::EncodeIssueTable(t, encoded.data());
    std::memcpy(out.data() + table_at, encoded.data(), encoded.size());
    return out;
  }
};

const Issue& Sample() {
  static const Issue issue = Issue::Load();
  return issue;
}

struct Outcome {
  ChildRun run;
  std::string image_after;  // the file as the run left it
};

// Runs one variant on its own copy: to the root menu, into the options and out again (a settings save),
// through the menu's first items, and out.
Outcome RunVariant(const std::string& bytes) {
  testsupport::TempFolder dir("zeb-damaged");
  fs::path exe = dir / "ZEB-29";
  testsupport::WriteWholeFile(exe, bytes);
  fs::permissions(exe, fs::perms::owner_all);
  testsupport::WriteWholeFile(dir / "run.scn",
                              "wait 8s\n"
                              "key F1\nwait 2s\nkey Esc\nwait 2s\n"
                              "key Down Down Enter\nwait 3s\nkey Esc\nwait 2s\n"
                              "key 1 Enter\nwait 3s\nkey Esc\nwait 2s\n");
  Outcome outcome;
  outcome.run = testsupport::RunChild(exe, {"--video=none", "--speed=fast", "--script=run.scn", "/nointro"},
                                      std::chrono::seconds(120), {.directory = dir.Path()});
  outcome.image_after = testsupport::ReadWholeFile(exe);
  return outcome;
}

std::string Shown(const ChildRun& run) { return "status " + std::to_string(run.status) + "\n" + run.out + run.err; }

// The message is the program's; a front end may put it on either stream.
bool EndedWithReadError(const ChildRun& run) {
  return !run.timed_out && run.status < 128 && (run.out + run.err).find("File Read Error") != std::string::npos;
}

// The verdict on a run of a damaged issue: it went on to the script's end, or it stopped on the damage
// with "File Read Error", which a scenario with keys still to press reports with its own status 70.
bool EndedCleanly(const ChildRun& run) {
  if (run.timed_out || run.status >= 128) return false;
  if (run.status == 0) return true;
  return (run.status == 1 || run.status == 70) && EndedWithReadError(run);
}

// Everything in front of the bank is the program image: no run may change a byte of it.
void ExpectImageUntouched(const std::string& before, const Outcome& outcome, uint32_t bank_base) {
  ASSERT_EQ(outcome.image_after.size(), before.size());
  EXPECT_TRUE(outcome.image_after.compare(0, bank_base, before, 0, bank_base) == 0)
      << "the run wrote into the program image";
}

TEST(DamagedIssue, CutOrLengthenedFilesEndWithReadError) {
  const Issue& issue = Sample();
  const size_t size = issue.bytes.size();
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"one byte short", issue.bytes.substr(0, size - 1)},
      {"half the bank gone", issue.bytes.substr(0, size - issue.table.BankSize / 2)},
      {"the bank gone", issue.bytes.substr(0, issue.bank_base)},
      {"one byte appended", issue.bytes + "x"},
      {"a page appended", issue.bytes + std::string(4096, '\0')},
  };
  for (const Case& c : cases) {
    Outcome o = RunVariant(c.bytes);
    EXPECT_TRUE(EndedWithReadError(o.run)) << c.name << ": " << Shown(o.run);
  }
}

TEST(DamagedIssue, TableOffsetsOutsideTheBankEndWithReadError) {
  const Issue& issue = Sample();
  const uint32_t bank_size = issue.table.BankSize;
  // The settings offset that, added to BankBase in 32 bits, lands in the program image's first pages.
  const uint32_t into_image = uint32_t(0x9000u - issue.bank_base);
  struct Case {
    const char* name;
    std::function<void(bank::IssueTable&)> change;
  };
  const Case cases[] = {
      {"menu screen near 2^32", [](bank::IssueTable& t) { t.RootMenu.Offset[0] = 0xFFFFFFF0u; }},
      {"menu screen past the end", [&](bank::IssueTable& t) { t.RootMenu.Offset[0] = bank_size + 1; }},
      {"menu screen running past the end", [&](bank::IssueTable& t) { t.RootMenu.Offset[0] = bank_size - 16; }},
      {"ticker near 2^32", [](bank::IssueTable& t) { t.RootMenu.TickerOffset = 0xFFFFFF00u; }},
      {"ticker size past the end", [](bank::IssueTable& t) { t.RootMenu.TickerSize = 0xFFFFFFF0u; }},
      {"settings wrapping into the image", [&](bank::IssueTable& t) { t.OptionsDefaultsOffset = into_image; }},
      {"settings past the end", [&](bank::IssueTable& t) { t.OptionsDefaultsOffset = bank_size - 3; }},
      {"font table near 2^32", [](bank::IssueTable& t) { t.FontTableOffset = 0xFFFFF000u; }},
      {"first item's size near 2^32", [](bank::IssueTable& t) { t.RootMenu.Size[1] = 0xFFFFFFFFu; }},
      {"root menu of 33 + 1 items",
       [](bank::IssueTable& t) {
         t.RootMenu.LeftCount = 33;
         t.RootMenu.RightCount = 1;
       }},
      {"root menu of 65535 + 65535 items",
       [](bank::IssueTable& t) {
         t.RootMenu.LeftCount = 0xFFFF;
         t.RootMenu.RightCount = 0xFFFF;
       }},
      {"menu screen's size near 2^32", [](bank::IssueTable& t) { t.RootMenu.Size[0] = 0xFFFFFFFFu; }},
      {"menu screen's size past the end", [&](bank::IssueTable& t) { t.RootMenu.Size[0] = bank_size; }},
      {"BankSize 0", [](bank::IssueTable& t) { t.BankSize = 0; }},
  };
  for (const Case& c : cases) {
    std::string bytes = issue.WithTable(c.change);
    Outcome o = RunVariant(bytes);
    EXPECT_TRUE(EndedWithReadError(o.run)) << c.name << ": " << Shown(o.run);
    ExpectImageUntouched(bytes, o, issue.bank_base);
  }
}

// Sizes read only by the text version or at the very end: each refused before a byte past the bank's
// end is read, where they used to export or show other bank data as if it were the item.
TEST(DamagedIssue, SizesPastTheEndAreRefusedByTheExportAndTheExitScreen) {
  const Issue& issue = Sample();
  const uint32_t bank_size = issue.table.BankSize;
  struct Case {
    const char* name;
    std::function<void(bank::IssueTable&)> change;
    std::vector<std::string> args;
  };
  const std::vector<std::string> export_args = {"--video=none", "/txtfile"};
  const std::vector<std::string> leave_args = {"--video=none", "--speed=fast", "--script=leave.scn", "/nointro"};
  const Case cases[] = {
      {"export: menu screen's size near 2^32", [](bank::IssueTable& t) { t.RootMenu.Size[0] = 0xFFFFFFFFu; },
       export_args},
      {"export: menu screen running past the end",
       [&](bank::IssueTable& t) { t.RootMenu.Size[0] = bank_size - t.RootMenu.Offset[0] + 1; }, export_args},
      {"export: BankSize 0", [](bank::IssueTable& t) { t.BankSize = 0; }, export_args},
      {"exit text's size near 2^32", [](bank::IssueTable& t) { t.ExitText.size = 0xFFFFFFFFu; }, leave_args},
      {"exit text running past the end",
       [&](bank::IssueTable& t) { t.ExitText.size = bank_size - t.ExitText.offset + 1; }, leave_args},
  };
  for (const Case& c : cases) {
    testsupport::TempFolder dir("zeb-damaged");
    fs::path exe = dir / "ZEB-29";
    std::string bytes = issue.WithTable(c.change);
    testsupport::WriteWholeFile(exe, bytes);
    fs::permissions(exe, fs::perms::owner_all);
    // Out of the root menu, past the closing picture with a key, and on to the end by itself.
    testsupport::WriteWholeFile(dir / "leave.scn", "wait 8s\nkey Esc\nwait 4s\nkey Space\nwait 30s\n");
    testsupport::ChildOptions options;
    options.directory = dir.Path();
    ChildRun run = testsupport::RunChild(exe, c.args, std::chrono::seconds(120), options);
    EXPECT_EQ(run.status, 1) << c.name << ": " << Shown(run);
    EXPECT_TRUE(EndedWithReadError(run)) << c.name << ": " << Shown(run);
    EXPECT_FALSE(fs::exists(dir / "ZEB-29.TXT")) << c.name << ": no text version of a damaged issue";
  }
}

// A sub-menu's record in the bank says 33 + 1 items: refused when the reader opens it.
TEST(DamagedIssue, SubMenuRecordWithTooManyItemsEndsWithReadError) {
  const Issue& issue = Sample();
  const bank::MenuRecord& root = issue.table.RootMenu;
  int item = 0;
  for (int n = 1; n <= 9 && n <= root.LeftCount + root.RightCount; ++n)
    if (root.ItemKind[size_t(n - 1)] == 0) {
      item = n;
      break;
    }
  ASSERT_NE(item, 0) << "the sample issue's root menu has no sub-menu among items 1 to 9";
  std::string bytes = issue.bytes;
  size_t record = issue.bank_base + root.Offset[size_t(item)];
  const uint8_t counts[4] = {33, 0, 1, 0};  // LeftCount, RightCount, little-endian, scrambled
  for (int i = 0; i < 4; ++i) bytes[record + size_t(i)] = char(counts[i] ^ bank::kScrambleKey);
  testsupport::TempFolder dir("zeb-damaged");
  fs::path exe = dir / "ZEB-29";
  testsupport::WriteWholeFile(exe, bytes);
  fs::permissions(exe, fs::perms::owner_all);
  // Keys the reader would press next: the program has ended on the error before they come.
  testsupport::WriteWholeFile(dir / "run.scn",
                              "wait 8s\nkey " + std::to_string(item) + " Enter\nwait 5s\nkey Esc\nwait 2s\n");
  ChildRun run = testsupport::RunChild(exe, {"--video=none", "--speed=fast", "--script=run.scn", "/nointro"},
                                       std::chrono::seconds(120), {.directory = dir.Path()});
  EXPECT_TRUE(EndedWithReadError(run)) << Shown(run);
  EXPECT_EQ(run.status, 70) << "the keys after the error were never pressed: " << Shown(run);
  EXPECT_TRUE(EndedCleanly(run)) << Shown(run);
}

// Random bytes over stretches of the bank: whatever they hit, the run ends normally or with the error.
TEST(DamagedIssue, RandomFillsEndCleanly) {
  const Issue& issue = Sample();
  std::mt19937 random(29);
  const uint32_t bank_size = issue.table.BankSize;
  for (int variant = 0; variant < 12; ++variant) {
    std::string bytes = issue.bytes;
    uint32_t length = 64u << (variant % 6);
    uint32_t at = bank::kBankSignatureSize + random() % (bank_size - bank::kBankSignatureSize - length);
    for (uint32_t i = 0; i < length; ++i) bytes[issue.bank_base + at + i] = char(random());
    Outcome o = RunVariant(bytes);
    std::string what = "fill of " + std::to_string(length) + " at bank offset " + std::to_string(at) + ": ";
    EXPECT_TRUE(EndedCleanly(o.run)) << what << Shown(o.run);
    ExpectImageUntouched(bytes, o, issue.bank_base);
  }
}

}  // namespace
