// The sample issue as a reader starts it: switches, messages, exit codes and the final screen, each from a
// real run of the built executable under the headless front end.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using RunResult = testsupport::ChildRun;

using testsupport::ReadWholeFile;

fs::path TempDir() {
  static testsupport::TempFolder dir("zeb-issue-test");
  return dir.Path();
}

const fs::path kIssue = fs::path(ZEB_BINARY_DIR) / "ZEB-29";

RunResult RunIssue(const fs::path& exe, std::vector<std::string> args) {
  std::vector<std::string> all = {"--video=none", "--speed=fast"};
  all.insert(all.end(), args.begin(), args.end());
  return testsupport::RunChild(exe, all, std::chrono::seconds(120), {.directory = TempDir()});
}

std::string Script(const std::string& name, const std::string& text) {
  fs::path p = TempDir() / name;
  std::ofstream(p) << text;
  return "--script=" + p.string();
}

const std::string kHelp =
    "┌────────────┐───────────────┐─────────────────┐\n"
    "│  Zebrolux  │  Commandline  │  Configuration  │\n"
    "└────────────┘───────────────┘─────────────────┘\n"
    "  /default - Restore options to default\n"
    "  /txtfile - Create text version\n"
    "  /nointro - Skip introduction\n"
    "  /nogif   - Disable VGA graphics\n"
    "  /lowres  - Use only low resolution graphics\n"
    "  /nomusic - Disable music\n"
    "  /nomod   - Disable digital music\n"
    "  /nosndfx - Disable sound effects\n";

TEST(Issue, HelpScreenForQuestionMarkAndBadSwitches) {
  for (std::vector<std::string> args : {std::vector<std::string>{"/?"}, {"/nointro", "x"}, {"-no"}}) {
    RunResult run = RunIssue(kIssue, args);
    EXPECT_EQ(run.status, 0) << args[0];
    EXPECT_EQ(run.out, kHelp) << args[0];
  }
}

TEST(Issue, MachineShortcomingsEndWithTheirMessages) {
  struct Case {
    std::string machine;
    std::string line;
    int status;
  };
  const Case cases[] = {
      {"video=ega", "VGA Required", 1},
      {"xms=312", "This program requires 1 kb more XMS.", 1},
      {"xms=none", "This program requires XMS.", 1},
      {"cpu=286", "This program requires at least a 386", 1},
  };
  for (const Case& c : cases) {
    RunResult run = RunIssue(kIssue, {"--machine=" + c.machine, "/nointro"});
    EXPECT_EQ(run.status, c.status) << c.machine << "\n" << run.err;
    EXPECT_NE(run.out.find(c.line + "\n"), std::string::npos) << c.machine << " printed:\n" << run.out;
  }
}

TEST(Issue, TooLittleDosMemoryReportsTheShortfallWithCode8) {
  RunResult run = RunIssue(kIssue, {"--machine=dosmem=256", "/nointro"});
  EXPECT_EQ(run.status, 8) << run.err;
  EXPECT_NE(run.out.find("Additional Memory Required : "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" kb\n"), std::string::npos) << run.out;
}

TEST(Issue, TruncatedIssueFileIsAReadError) {
  fs::path cut = TempDir() / "ZEB-CUT";
  std::string bytes = ReadWholeFile(kIssue);
  ASSERT_GT(bytes.size(), 100000u);
  std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() - 5000));
  fs::permissions(cut, fs::perms::owner_all);
  RunResult run = RunIssue(cut, {"/nointro"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("File Read Error\n"), std::string::npos) << run.out;
}

TEST(Issue, NoParametersGiveTheHintThenANormalRunEndsOnTheExitText) {
  std::string script = Script("exit.scn",
                              "until text \"Type ZEB-29 /? for Help\" within 5s\n"
                              "wait 60s\n");
  RunResult run = RunIssue(kIssue, {script});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("Type ZEB-29 /? for Help\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("Additional Memory Available : "), std::string::npos) << run.out;
}

}  // namespace
