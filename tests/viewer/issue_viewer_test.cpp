// The viewer in whole runs of the built sample issue, driven by scenario scripts through the menus as a
// reader drives it: opening, scrolling, the status line, the search, saving and printing.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string err;
};

using testsupport::ReadWholeFile;

class IssueViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    issue_ = fs::path(ZEB_BINARY_DIR) / "ZEB-29";
    ASSERT_TRUE(fs::exists(issue_)) << "build the sample issue first";
    scratch_ = std::make_unique<testsupport::TempFolder>(
        std::string("zeb-issue-viewer-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    dir_ = scratch_->Path();
  }
  void TearDown() override { scratch_.reset(); }

  RunResult Run(const std::string& script) {
    fs::path scn = dir_ / "run.scn", out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
    std::ofstream(scn) << script;
    testsupport::ChildRun run =
        testsupport::RunChild(issue_, {"--video=none", "--speed=fast", "--script=" + scn.string(), "/nointro"},
                              std::chrono::seconds(120), {.directory = dir_});
    testsupport::WriteWholeFile(out, run.out);
    testsupport::WriteWholeFile(err, run.err);
    return {run.status, run.err};
  }
  std::unique_ptr<testsupport::TempFolder> scratch_;
  fs::path issue_, dir_;
};

const char kOpenChart[] =
    "until text \"Press F1 for Options\" within 30s\n"
    "key 5 Enter\n"
    "until text \"T U T O R I A L S\" within 10s\n"
    "key 2 Enter\n"
    "until text \"THE CHARACTER CHART\" within 10s\n"
    "wait 2s\n";

TEST_F(IssueViewer, OpensScrollsByPageAndJumpsWithTheMarkerOnTheStatusLine) {
  RunResult run =
      Run(std::string(kOpenChart) +
          "expect row 1 \" THE CHARACTER CHART\"\n"
          "expect row 25 \" [o∙·.···············································]  [F1]=Options [S]=Search\"\n"
          "key PgDn\n"
          "wait 2s\n"
          "expect row 1 \"  192 to 223 are stretched to the ninth dot column of the screen, so lines\"\n"
          "expect row 25 \" [∙o∙·.··············································]  [F1]=Options [S]=Search\"\n"
          "key PgUp\n"
          "wait 2s\n"
          "expect row 1 \" THE CHARACTER CHART\"\n"
          "key Ctrl+End\n"
          "wait 2s\n"
          "expect row 24 \"and the magazine shows you every row where it appears.\"\n"
          "expect row 25 \" [···············································.·∙o]  [F1]=Options [S]=Search\"\n"
          "key Esc\n"
          "until text \"T U T O R I A L S\" within 10s\n");
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(IssueViewer, SearchShowsTheHitWithItsHeaderAndComesBackWhereTheReaderWas) {
  RunResult run =
      Run(std::string(kOpenChart) +
          "key PgDn\n"
          "wait 2s\n"
          "key S\n"
          "until text \"Search: \" within 5s\n"
          "type \"box drawings double\"\n"
          "expect text \"Search: BOX DRAWINGS DOUBLE\"\n"
          "key Enter\n"
          "until text \"N - Next   Esc - Abort\" within 20s\n"
          "expect row 25 \"                             N - Next   Esc - Abort\"\n"
          "expect row 13 \"  185  B9h  10111001  ▌╣▐  Box Drawings Double Vertical And Left\"\n"
          "key N\n"
          "wait 1s\n"
          "expect row 13 \"  186  BAh  10111010  ▌║▐  Box Drawings Double Vertical\"\n"
          "key Esc\n"
          "wait 2s\n"
          "expect row 1 \"  192 to 223 are stretched to the ninth dot column of the screen, so lines\"\n"
          "expect row 25 \" [∙o∙·.··············································]  [F1]=Options [S]=Search\"\n");
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(IssueViewer, TheDiarySearchNamesTheSectionEntryOfEachHit) {
  RunResult run =
      Run("until text \"Press F1 for Options\" within 30s\n"
          "key 2 Enter\n"
          "until text \"N E W S\" within 10s\n"
          "key 6 Enter\n"
          "until text \"Search: \" within 10s\n"
          "type \"shower\"\n"
          "key Enter\n"
          "until text \"N - Next   Esc - Abort\" within 20s\n"
          "expect row 25 \"                       Arrival:   N - Next   Esc - Abort\"\n"
          "key N\n"
          "wait 1s\n"
          "expect row 25 \"                       Showers:   N - Next   Esc - Abort\"\n"
          "key Esc\n"
          "until text \"N E W S\" within 10s\n");
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(IssueViewer, SavesAndPrintsTheArticleFromTheOptionsMenu) {
  RunResult run =
      Run("until text \"Press F1 for Options\" within 30s\n"
          "key 7 Enter\n"
          "until text \"L E T T E R S\" within 10s\n"
          "key 3 Enter\n"
          "until text \"OPINION: WHY WE STILL USE DOS\" within 10s\n"
          "wait 2s\n"
          "key F1\n"
          "until text \"OPTIONS\" within 10s\n"
          "key 9 Enter\n"
          "until text \"Enter filename\" within 10s\n"
          "type \"dos.txt\"\n"
          "expect text \"│ DOS_____.TXT │\"\n"
          "key Enter\n"
          "wait 2s\n"
          "key 9 Enter\n"
          "until text \"Enter filename\" within 10s\n"
          "type \"dos.txt\"\n"
          "key Enter\n"
          "until text \"Overwrite? (Y/N)\" within 5s\n"
          "key N\n"
          "wait 2s\n"
          "key 8 Enter\n"
          "until text \"Print - Are you sure? (Y/N)\" within 10s\n"
          "key Y\n"
          "wait 2s\n"
          "key Esc\n"
          "until text \"[S]=Search\" within 10s\n"
          "key Esc\n"
          "wait 2s\n");
  EXPECT_EQ(run.status, 0) << run.err;
  std::string saved = ReadWholeFile(dir_ / "DOS.TXT");
  EXPECT_EQ(saved.substr(0, 33), " OPINION: WHY WE STILL USE DOS\r\n ");
  EXPECT_NE(saved.find("\r\nEvery month a letter asks us, kindly or not, why the magazine still runs\r\n"),
            std::string::npos);
  EXPECT_TRUE(saved.ends_with(std::string(73, ' ') + "Quill\r\n")) << "trailing blanks cut, inner kept";
  EXPECT_EQ(ReadWholeFile(dir_ / "LPT1.TXT"), saved) << "the printer got the same lines";
}

}  // namespace
