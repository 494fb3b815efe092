// The engine's command line and scenario scripts, end to end: the test program runs as a child process
// in a scratch directory, as a maintainer's script run would.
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

const std::string kProgram = std::string(ZEB_BINARY_DIR) + "/tests/programs/zeb-test-program";

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

using testsupport::ReadWholeFile;

class ScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<testsupport::TempFolder>(
        std::string("zeb-scenario-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    dir_ = scratch_->Path();
  }
  void TearDown() override { scratch_.reset(); }

  void WriteScript(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  // Runs the program in the scratch directory with no display, stdin from /dev/null.
  RunResult Run(const std::vector<std::string>& args) {
    testsupport::ChildRun run =
        testsupport::RunChild(kProgram, args, std::chrono::seconds(120), {dir_, "", {"HOME=/tmp", "TERM=dumb"}});
    RunResult r;
    r.status = run.status;
    r.out = run.out;
    r.err = run.err;
    return r;
  }

  RunResult RunScript(const std::string& text, std::vector<std::string> extra = {}) {
    WriteScript("run.scn", text);
    std::vector<std::string> args = {"--video=none", "--script=run.scn"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }

  std::unique_ptr<testsupport::TempFolder> scratch_;
  fs::path dir_;
};

int LineCount(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// PNG signature, then IHDR's width and height (big-endian) at bytes 16..23.
void ExpectPngOfSize(const std::string& bytes, uint32_t width, uint32_t height) {
  ASSERT_GE(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
  };
  EXPECT_EQ(be32(16), width);
  EXPECT_EQ(be32(20), height);
}

const char* kPassingScript = R"(# the test program's screen, typing, saving and a screenshot
until text "ZEBROLUX TEST" within 2s
expect row 1 "ZEBROLUX TEST PROGRAM   "
expect text "Esc ends. é"
type "Hi there"
until text "Hi there" within 20f
type " ü"
until text "Hi there ü" within 10f
key Shift+Tab Ctrl+Home F2
until text "Saved." within 1s
expect row 4 "Extended 15 119 60"
expect file SAVED.TXT contains "Hi there ü"
expect no text "Goodbye"
expect mode text
click left 17 9
until text "Click 17,9" within 5f
click right 30 20
click left 80 25
until text "Click 80,25" within 5f
screenshot shot.png
dump screen.txt
wait 250ms
)";

TEST_F(ScenarioTest, PassingScriptEndsWithZeroAndLeavesItsFiles) {
  RunResult r = RunScript(kPassingScript);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("test program started, café\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadWholeFile(dir_ / "SAVED.TXT"), "Hi there \x81");  // code page 437
  ExpectPngOfSize(ReadWholeFile(dir_ / "shot.png"), 720, 400);
  std::string dump = ReadWholeFile(dir_ / "screen.txt");
  EXPECT_EQ(LineCount(dump), 25);
  EXPECT_EQ(dump.substr(0, dump.find('\n')), "ZEBROLUX TEST PROGRAM");
  EXPECT_NE(dump.find("\nType, F2 saves, Esc ends. é\nHi there ü\n"), std::string::npos) << dump;
}

// Ending in the script's last wait is how a run ends; the program's own exit code stands.
TEST_F(ScenarioTest, ProgramEndingInTheLastWaitKeepsItsExitCode) {
  RunResult r = RunScript("until text \"ZEBROLUX\"\nkey Esc\nwait 5s\n");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.err, "");
}

// Commands the program never reached have checked nothing: the run fails and names the first of them.
TEST_F(ScenarioTest, ProgramEndingBeforeTheScriptDoesFails) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"until text \"ZEBROLUX\"\nkey Esc\nwait 5s\nexpect text \"never checked\"\ndump d.txt\n",
       "scenario:4: the program ended before this command ran (expect text \"never checked\")\n"},
      {"until text \"ZEBROLUX\"\nkey Esc\nuntil text \"never shown\"\n",
       "scenario:3: the program ended before this command ran (until text \"never shown\")\n"},
  };
  for (const Case& c : cases) {
    RunResult r = RunScript(c.script);
    EXPECT_EQ(r.status, 70) << c.script;
    EXPECT_EQ(r.err, c.message);
  }
}

TEST_F(ScenarioTest, FailedChecksEndWith70AndNameTheLine) {
  struct Case {
    const char* script;
    const char* line;
    const char* seen;
  };
  const Case cases[] = {
      {"until text \"ZEBROLUX\"\n\nexpect row 1 \"SOMETHING ELSE\"\n", "scenario:3: expected row 1",
       "saw \"ZEBROLUX TEST PROGRAM\""},
      {"# nothing types this\nuntil text \"Never shown\" within 300ms\n", "scenario:2: expected text",
       "ZEBROLUX TEST PROGRAM"},
      {"until text \"ZEBROLUX\"\nexpect no text \"TEST PROGRAM\"\n", "scenario:2: expected no text", "row 1"},
      {"until text \"ZEBROLUX\"\nexpect file NOTHERE.TXT\n", "scenario:2: expected file NOTHERE.TXT", "no such file"},
      {"until mode 13h within 5f\n", "scenario:1: expected mode 13h within 5f", "saw mode text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    RunResult r = RunScript(c.script);
    EXPECT_EQ(r.status, 70);
    EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.seen), std::string::npos) << r.err;
  }
}

TEST_F(ScenarioTest, BadCommandLinesAndScriptsStopBeforeTheProgramStarts) {
  struct Case {
    std::vector<std::string> args;
    const char* script;  // written to bad.scn when not null
    const char* message;
  };
  const Case cases[] = {
      {{"--video=none", "--script=bad.scn"}, "wait 1s\n\nfrobnicate 3\n", "scenario:3: unknown command 'frobnicate'"},
      {{"--video=none", "--script=bad.scn"}, "expect row 1 \"open\n", "scenario:1: string not closed"},
      {{"--video=none", "--script=bad.scn"}, "wait 12 parsecs\n", "scenario:1: bad duration '12'"},
      {{"--video=none", "--script=bad.scn"}, "key Enter NoSuchKey\n", "scenario:1: unknown key 'NoSuchKey'"},
      {{"--video=none", "--script=bad.scn"}, "click middle 1 1\n", "scenario:1: unknown button"},
      {{"--video=none", "--script=bad.scn"}, "expect row 26 \"x\"\n", "scenario:1: bad row number '26'"},
      {{"--video=none", "--machine=video=vga,warp=9"}, nullptr, "unknown key 'warp'"},
      {{"--video=none", "--machine=xms=lots"}, nullptr, "bad value 'lots' for xms"},
      {{"--video=none", "--colour=yes"}, nullptr, "--colour: unknown option"},
      {{"--video=tv"}, nullptr, "--video: bad value 'tv'"},
      {{"--video=none", "--clock=2026-13-01T00:00:00"}, nullptr, "--clock: bad value"},
      {{"--video=none", "--programs=maybe"}, nullptr, "--programs: bad value 'maybe' (ask, yes or no)"},
      {{"--video=none", "--script=missing.scn"}, nullptr, "--script: missing.scn: No such file or directory"},
      {{"--video=none", "--script=."}, nullptr, "--script: .: is a folder, not a scenario script"},
      {{"--video=none", "--scale=99999999999"}, nullptr, "--scale: bad value '99999999999' (1 to 16)"},
      {{"--video=none", "--script=bad.scn"},
       "wait 1s\nexpect row 99999999999999999999 \"x\"\n",
       "scenario:2: bad row number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    if (c.script) WriteScript("bad.scn", c.script);
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    // One line of reason; a mistake in the command line itself adds where the options are listed.
    size_t pointer = r.err.find("Try 'zeb-test-program --help' for more information.\n");
    EXPECT_EQ(LineCount(r.err) - (pointer == std::string::npos ? 0 : 1), 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "the program must not have started";
  }
}

// A front end the reader named and that cannot start ends the run with a reason, not a run unseen.
TEST_F(ScenarioTest, ANamedFrontEndThatCannotStartEndsTheRun) {
  for (const char* video : {"--video=window", "--video=terminal"}) {
    RunResult r = Run({video, "--speed=fast"});
    EXPECT_EQ(r.status, 1) << video << "\n" << r.err;
    EXPECT_NE(r.err.find(std::string("cannot use the ") + (video[8] == 'w' ? "window" : "terminal")), std::string::npos)
        << r.err;
    // One line of reason; a mistake in the command line itself adds where the options are listed.
    size_t pointer = r.err.find("Try 'zeb-test-program --help' for more information.\n");
    EXPECT_EQ(LineCount(r.err) - (pointer == std::string::npos ? 0 : 1), 1) << r.err;
    EXPECT_EQ(r.out, "") << "the program must not have started";
  }
  RunResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("(Zebrolux platform) "), std::string::npos) << version.out;
}

TEST_F(ScenarioTest, TwoFastRunsGiveTheSameScreenshot) {
  const char* script = "until text \"ZEBROLUX\"\ntype \"determinism\"\nwait 3f\nscreenshot a.png\n";
  RunResult first = RunScript(script);
  ASSERT_EQ(first.status, 0) << first.err;
  fs::rename(dir_ / "a.png", dir_ / "first.png");
  RunResult second = RunScript(script);
  ASSERT_EQ(second.status, 0) << second.err;
  std::string a = ReadWholeFile(dir_ / "first.png"), b = ReadWholeFile(dir_ / "a.png");
  ASSERT_FALSE(a.empty());
  EXPECT_TRUE(a == b) << "screenshots differ";
}

TEST_F(ScenarioTest, ParametersReachTheProgramInItsCodePage) {
  RunResult r = RunScript("quit\n", {"/x", "é", "€", "--", "--literal"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("param: /x\nparam: é\nparam: ?\nparam: --literal\n"), std::string::npos) << r.out;
}

TEST_F(ScenarioTest, FastRunsStartAtAFixedMomentUnlessTheClockIsGiven) {
  RunResult fixed = RunScript("quit\n");
  EXPECT_NE(fixed.out.find("clock 2026-01-01 12:00:00\n"), std::string::npos) << fixed.out;
  RunResult given = RunScript("quit\n", {"--clock=1999-12-31T23:59:58"});
  EXPECT_NE(given.out.find("clock 1999-12-31 23:59:58\n"), std::string::npos) << given.out;
}

TEST_F(ScenarioTest, UnattendedRunIsStoppedAfterTenMinutesOfVirtualTime) {
  // No --video and no display or terminal: the run is headless, in fast speed.
  RunResult r = Run({"/spin"});
  EXPECT_EQ(r.status, 71);
  EXPECT_EQ(LineCount(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("ten minutes"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("test program started"), std::string::npos) << r.out;
}

}  // namespace
