// A test issue whose item is our echo program, run as a reader runs it: headless and in the terminal
// front end on a pseudo-terminal. The program answers keys on the magazine's screen, the menu comes back
// when it ends, and not one of its bytes reaches the host's own terminal or output.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/files.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

const fs::path kIssue = fs::path(ZEB_BINARY_DIR) / "tests" / "issues" / "PROG-T";

// The reader opens the item, types, presses Ctrl+C (the program's key), ends it with q and is back.
const char* kScript = R"(until text "Echo program" within 10s
wait 1s
key 1 Enter
until text "ECHO READY" within 20s
type "zebra"
until text "typed: zebra" within 10s
key Ctrl+C Up
until text "7a 65 62 72 61 03 1b 5b 41" within 10s
type "q"
until text "1   Echo program" within 20s
expect no text "ECHO READY"
wait 1s
)";

// In the terminal the test types on the host's side: "z" and Ctrl+C, a byte the front end would otherwise
// take as the reader closing the magazine.
const char* kTerminalScript = R"(until text "Echo program" within 10s
wait 1s
key 1 Enter
until text "ECHO READY" within 20s
until text "7a 03" within 30s
wait 500ms
type "q"
until text "1   Echo program" within 20s
wait 1s
)";

class IssueProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kIssue)) << "build the test issue PROG-T first";
    scratch_ = std::make_unique<testsupport::TempFolder>("zeb-issue-program");
    dir_ = scratch_->Path();
    std::ofstream(dir_ / "run.scn") << kScript;
    std::ofstream(dir_ / "terminal.scn") << kTerminalScript;
  }
  std::unique_ptr<testsupport::TempFolder> scratch_;
  fs::path dir_;
};

TEST_F(IssueProgram, HeadlessTheProgramAnswersOnTheScreenAndTheMenuComesBack) {
  testsupport::ChildOptions options;
  options.directory = dir_;
  testsupport::ChildRun run = testsupport::RunChild(
      kIssue, {"--video=none", "--programs=yes", "--script=run.scn", "/nointro"}, std::chrono::seconds(120), options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("ECHO"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("zeb child title"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST_F(IssueProgram, InTheTerminalNoByteOfTheProgramReachesTheHostTerminal) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  testsupport::ChildOptions options;
  options.directory = dir_;
  options.terminal = slave;
  options.environment = testsupport::EnvironmentWith({"DISPLAY", "TERM=xterm-256color", "SDL_AUDIODRIVER=dummy"});
  std::string output;
  int status = -1;
  bool typed = false;
  {
    testsupport::Child child(
        kIssue, {"--video=terminal", "--audio=off", "--programs=yes", "--script=terminal.scn", "/nointro"}, options);
    close(slave);
    ASSERT_TRUE(child.Started());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buffer[4096];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, size_t(n));
        if (!typed && output.find("READY") != std::string::npos) {
          typed = write(master, "z\x03", 2) == 2;
        }
      } else if (!child.Running() || std::chrono::steady_clock::now() > deadline) {
        break;
      }
    }
    status = child.Wait(std::chrono::seconds(5)).status;
  }
  close(master);
  EXPECT_TRUE(typed);
  EXPECT_EQ(status, 0) << "130 is Ctrl+C taken as closing the magazine";
  EXPECT_NE(output.find("typed:"), std::string::npos) << "the program's screen, drawn by the front end";
  EXPECT_EQ(output.find("zeb child title"), std::string::npos) << "the program's own bytes reached the terminal";
}

}  // namespace
