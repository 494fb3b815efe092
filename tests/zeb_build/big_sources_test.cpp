// Sources far larger than any item, and sources full of bytes that each make a problem: the builder
// refuses the first before reading a byte of it, and takes time in proportion to the second. The command
// runs under an address-space limit far below the big file's size, and within its child's time limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/build_fixture.h"
#include "support/process.h"

namespace zebbuild {
namespace {

constexpr uint64_t kAddressSpace = 1ull << 30;

testsupport::ChildRun BuildCommand(IssueFolder& folder) {
  testsupport::ChildOptions options;
#ifndef ZEB_SANITIZED  // the sanitizers reserve terabytes of address space for their shadow memory
  options.address_space_bytes = kAddressSpace;
#endif
  return testsupport::RunChild(ZEB_BUILD_EXE, {"--check", "--engine", folder.Path("engine"), folder.Path("issue.toml")},
                               std::chrono::seconds(60), options);
}

TEST(BigSources, AnArticleOfGigabytesIsRefusedBeforeItIsRead) {
  IssueFolder folder("big-source");
  folder.Write("issue.toml", kSmallIssue);
  int fd = open(folder.Path("a.txt").c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t(3ull << 30)), 0);  // sparse: no disk
  close(fd);
  testsupport::ChildRun run = BuildCommand(folder);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("'a.txt' is larger than"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("16 MB"), std::string::npos) << run.err;
}

// A manifest of gigabytes (sparse, so no disk) is refused before the parser sees it.
TEST(BigSources, AManifestOfGigabytesIsRefusedBeforeItIsParsed) {
  IssueFolder folder("big-manifest");
  folder.Write("issue.toml", kSmallIssue);
  ASSERT_EQ(truncate(folder.Path("issue.toml").c_str(), off_t(5ull << 30)), 0);
  testsupport::ChildRun run = BuildCommand(folder);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("is larger than any manifest"), std::string::npos) << run.err;
}

// Megabytes of bytes that each make a problem: the text importer counted each control byte's column from
// its line's start, the ANSI importer each broken sequence's line from the file's start.
TEST(BigSources, ProblemBytesCostTimeInProportion) {
  IssueFolder folder("problem-bytes");
  std::string broken;
  for (int i = 0; i < 65536; ++i) broken += "\x1b[\x01";
  struct Case {
    const char* file;
    std::string bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"a.txt", std::string(4u << 20, '\0'),
       "a.txt:1:1: control character 0 in the text (and 4194303 more on this line)"},
      {"a.ans", std::string(8u << 20, '\r') + broken, "a.ans:1: a broken escape sequence"},
  };
  for (const Case& c : cases) {
    folder.Write(c.file, c.bytes);
    std::string manifest = kSmallIssue;
    manifest.replace(manifest.find("a.txt"), 5, c.file);
    folder.Write("issue.toml", manifest);
    testsupport::ChildRun run = BuildCommand(folder);
    ASSERT_FALSE(run.timed_out) << c.file << ": still at work after a minute";
    EXPECT_EQ(run.status, 1) << c.file;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.file << ": " << run.err.substr(0, 500);
  }
}

}  // namespace
}  // namespace zebbuild
