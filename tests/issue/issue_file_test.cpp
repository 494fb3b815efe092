// zebrolux-engine FILE reads the issue table by position before anything else, and reads only what it
// needs: 5 GB files (sparse, so the test costs no disk) run under an address-space limit far below their
// size.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontends/issue_file.h"
#include "program/bank/issue_layout.h"
#include "support/files.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ChildRun;

constexpr uint64_t kFiveGigabytes = 5ull << 30;
constexpr uint64_t kAddressSpace = 1ull << 30;

std::string Shown(const ChildRun& run) { return "status " + std::to_string(run.status) + "\n" + run.out; }

// `head` at the start, `tail` ending at `size`, nothing written between.
void WriteSparse(const fs::path& path, const std::string& head, const std::string& tail, uint64_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
  ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), off_t(size - tail.size())), ssize_t(tail.size()));
  ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
  close(fd);
}

ChildRun RunEngine(const fs::path& dir, const std::vector<std::string>& args) {
  testsupport::ChildOptions options;
  options.directory = dir;
  options.err_into_out = true;
#ifndef ZEB_SANITIZED  // the sanitizers reserve terabytes of address space for their shadow memory
  options.address_space_bytes = kAddressSpace;
#endif
  std::vector<std::string> all = {"--video=none"};
  all.insert(all.end(), args.begin(), args.end());
  return testsupport::RunChild(fs::path(ZEB_BINARY_DIR) / "zebrolux-engine", all, std::chrono::seconds(60), options);
}

TEST(IssueFile, FiveGigabyteFilesAreLookedAtNotReadWhole) {
  testsupport::TempFolder dir("zeb-issue-file");
  std::vector<uint8_t> sample = testsupport::ReadFileBytes(fs::path(ZEB_BINARY_DIR) / "ZEB-29");
  auto table_at = frontends::FindWrittenIssueTable(sample);
  ASSERT_TRUE(table_at.has_value());
  bank::IssueTable table;
  bank::DecodeIssueTable(sample.data() + *table_at, table);
  const size_t bank_base = sample.size() - table.BankSize;
  std::string image(sample.begin(), sample.begin() + long(bank_base)),
      bank(sample.begin() + long(bank_base), sample.end());

  // No issue in it at all.
  WriteSparse(dir / "zeros.zeb", "", std::string(1, '\0'), kFiveGigabytes);
  ChildRun zeros = RunEngine(dir.Path(), {"zeros.zeb", "/txtfile"});
  EXPECT_EQ(zeros.status, 2) << Shown(zeros);
  EXPECT_NE(zeros.out.find("is not a Zebrolux issue"), std::string::npos) << Shown(zeros);

  // The issue's image at the start and its bank at the end, gigabytes apart: a file DOS cannot report
  // the size of, refused as the damaged issue it is.
  WriteSparse(dir / "apart.zeb", image, bank, kFiveGigabytes);
  ChildRun apart = RunEngine(dir.Path(), {"apart.zeb", "/txtfile"});
  EXPECT_EQ(apart.status, 1) << Shown(apart);
  EXPECT_NE(apart.out.find("File Read Error"), std::string::npos) << Shown(apart);

  // The whole issue under the same limit still reads and exports as ever.
  testsupport::WriteWholeFile(dir / "whole.zeb", std::string(sample.begin(), sample.end()));
  ChildRun whole = RunEngine(dir.Path(), {"whole.zeb", "/txtfile"});
  EXPECT_EQ(whole.status, 0) << Shown(whole);
  EXPECT_GT(fs::file_size(dir / "ZEB-29.TXT"), 100000u);
}

}  // namespace
