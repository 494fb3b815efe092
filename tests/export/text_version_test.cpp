// The text version: the progress line and the size report, and whole /txtfile runs of the sample issue.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program/export/text_version.h"

namespace {

namespace fs = std::filesystem;

TEST(ThousandsGroups, ACommaBeforeEveryGroupOfThreeFromTheRight) {
  // clang-format off
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {12345, "12,345"}, {999999, "999,999"},
      {1000000, "1,000,000"}, {1234567, "1,234,567"}, {4294967295u, "4,294,967,295"},
  };
  // clang-format on
  for (auto [value, text] : cases) EXPECT_EQ(ThousandsGroups(value), text);
}

TEST(ProgressLine, BarOfQuarterBlocksWithAHalfBlockAndRightAlignedPercentage) {
  struct Case {
    uint32_t done, total;
    int full;
    bool half;
    std::string percent;
  };
  // clang-format off
  const Case cases[] = {
      {0, 100, 0, false, "  0"}, {2, 100, 0, true, "  2"},  {3, 100, 0, true, "  3"},
      {4, 100, 1, false, "  4"}, {9, 100, 2, false, "  9"}, {10, 100, 2, true, " 10"},
      {50, 100, 12, true, " 50"}, {99, 100, 24, true, " 99"}, {100, 100, 25, false, "100"},
      {0, 0, 25, false, "100"},  // nothing to write is all written
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string line = ProgressLine(c.done, c.total);
    ASSERT_EQ(line.size(), 48u);
    EXPECT_EQ(line.substr(0, 17), " \xFE Adding items [");
    std::string bar = line.substr(17, 25);
    std::string expected(25, '\xFA');
    for (int i = 0; i < c.full; ++i) expected[i] = '\xDB';
    if (c.half) expected[c.full] = '\xDD';
    EXPECT_EQ(bar, expected) << c.done << "/" << c.total;
    EXPECT_EQ(line.substr(42), "]" + std::string(" ") + c.percent + "%") << c.done;
  }
}

struct RunResult {
  int status = -1;
  std::string out;
};

// One scratch folder for this test program, removed when its tests pass; a fresh subfolder for each use.
fs::path Scratch(const std::string& name) {
  static testsupport::TempFolder folder("zeb-export");
  fs::path d = folder / name;
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

using testsupport::ReadWholeFile;

RunResult RunIssue(const fs::path& dir, std::vector<std::string> args) {
  std::vector<std::string> all = {"--video=none", "--speed=fast"};
  all.insert(all.end(), args.begin(), args.end());
  testsupport::ChildRun run =
      testsupport::RunChild(fs::path(ZEB_BINARY_DIR) / "ZEB-29", all, std::chrono::seconds(120), {.directory = dir});
  return {run.status, run.out};
}

TEST(TextVersion, TheSampleIssueGivesTheSameFileEveryRunAndReportsItsSize) {
  ASSERT_TRUE(fs::exists(fs::path(ZEB_BINARY_DIR) / "ZEB-29")) << "build the sample issue first";
  fs::path one = Scratch("one"), two = Scratch("two");
  RunResult first = RunIssue(one, {"/txtfile"});
  // No XMS, no sound card: the text version needs neither.
  RunResult second = RunIssue(two, {"--machine=xms=none,blaster=none", "-TXTFILE"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(second.status, 0);
  std::string text = ReadWholeFile(one / "ZEB-29.TXT");
  ASSERT_GT(text.size(), 100000u);
  EXPECT_EQ(text, ReadWholeFile(two / "ZEB-29.TXT"));

  EXPECT_EQ(first.out.rfind("Creating ZEB Text File \"ZEB-29.TXT\" . . .\n\n", 0), 0u) << first.out;
  EXPECT_NE(first.out.find("Adding menus"), std::string::npos);
  EXPECT_NE(first.out.find("Adding items [█████████████████████████] 100%"), std::string::npos) << first.out;
  std::string report = "\n\nTotal file size: " + ThousandsGroups(uint32_t(text.size())) + " bytes\n";
  EXPECT_EQ(first.out.substr(first.out.size() - report.size()), report);
  EXPECT_EQ(first.out.find("Additional Memory"), std::string::npos) << "nothing of the interactive start";

  // Typed on DOS the whole file shows: the chart's pictures of the control codes are written as dots, so
  // no end-of-file byte, escape or form feed is left to cut the listing short or steer the screen.
  size_t controls = 0, first_control = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = uint8_t(text[i]);
    bool line_end =
        (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') || (c == '\n' && i > 0 && text[i - 1] == '\r');
    if (c < 0x20 && !line_end && controls++ == 0) first_control = i;
  }
  EXPECT_EQ(controls, 0u) << "the first at byte " << first_control;

  // Every screen row is one line of at most 80 characters ended by CR LF.
  EXPECT_EQ(text.substr(0, 2), "\r\n");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  size_t lines = 0;
  for (size_t at = 0, end; at < text.size(); at = end + 2, ++lines) {
    end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - at, 80u) << "line " << lines;
  }
  EXPECT_GT(lines, 2000u);
}

TEST(TextVersion, AnExistingFileIsReplacedAndAnUnwritableOneIsAWriteError) {
  fs::path dir = Scratch("replace");
  std::ofstream(dir / "ZEB-29.TXT") << "old";
  EXPECT_EQ(RunIssue(dir, {"/txtfile"}).status, 0);
  EXPECT_NE(ReadWholeFile(dir / "ZEB-29.TXT"), "old");

  fs::path blocked = Scratch("blocked");
  fs::create_directories(blocked / "ZEB-29.TXT");
  RunResult run = RunIssue(blocked, {"/txtfile"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find("File Write Error\n"), std::string::npos) << run.out;
}

}  // namespace
