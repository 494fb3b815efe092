// The terminal front end on a real pseudo-terminal: the test program's screen drawn in colour on the
// alternate screen, keys typed as bytes, and on the way out the terminal's modes put back and the final
// screen left in the normal scrollback as a DOS prompt would leave it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class PtyRun {
 public:
  ~PtyRun() {
    child_.reset();
    if (master_ >= 0) close(master_);
  }

  // env: changes to the environment after the usual ones (a UTF-8 locale, a colour xterm).
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}, int columns = 100,
             int rows = 30) {
    winsize size{};
    size.ws_col = (unsigned short)columns;
    size.ws_row = (unsigned short)rows;
    // The modes a new terminal starts with, taken before the program can change them.
    int probe_master = -1, probe_slave = -1;
    if (openpty(&probe_master, &probe_slave, nullptr, nullptr, &size) != 0) return false;
    tcgetattr(probe_slave, &initial_);
    close(probe_slave);
    close(probe_master);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, &initial_, &size) != 0) return false;
    fcntl(master_, F_SETFD, FD_CLOEXEC);  // the program holds only its own end
    testsupport::ChildOptions options;
    options.terminal = slave;
    std::vector<std::string> changes = {
        "DISPLAY", "TERM=xterm-256color", "COLORTERM=truecolor", "LC_ALL", "LC_CTYPE", "LANG=C.UTF-8", "NO_COLOR"};
    changes.insert(changes.end(), env.begin(), env.end());
    // Sound is played and drained with no card to hear it, unless the test chose the sound's way out.
    if (!std::getenv("SDL_AUDIODRIVER")) changes.push_back("SDL_AUDIODRIVER=dummy");
    options.environment = testsupport::EnvironmentWith(changes);
    child_ =
        std::make_unique<testsupport::Child>(args[0], std::vector<std::string>(args.begin() + 1, args.end()), options);
    close(slave);  // so that reading ends once the program and its terminal have gone
    return child_->Started();
  }

  // Reads until the output holds `what` (after `from`), or the time runs out.
  bool ReadUntil(const std::string& what, int timeout_ms, size_t from = 0) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (output_.find(what, from) == std::string::npos) {
      if (Clock::now() >= deadline || !ReadSome(50)) return output_.find(what, from) != std::string::npos;
    }
    return true;
  }

  void Send(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void Signal(int sig) { child_->Signal(sig); }

  // Reads to the end and returns the exit status (-1 if it does not end in time).
  int Finish(int timeout_ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < deadline) {
      ReadSome(20);
      if (!child_->Running()) {
        while (ReadSome(50)) {}
        return child_->Wait(std::chrono::milliseconds(0)).status;
      }
    }
    return -1;
  }

  termios Modes() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }
  const termios& InitialModes() const { return initial_; }
  const std::string& Output() const { return output_; }

 private:
  bool ReadSome(int wait_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return true;
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // the program has gone and the terminal with it
    output_.append(buffer, size_t(n));
    return true;
  }

  std::unique_ptr<testsupport::Child> child_;
  int master_ = -1;
  termios initial_{};
  std::string output_;
};

std::string Program() { return (fs::path(ZEB_BINARY_DIR) / "tests/programs/zeb-test-program").string(); }

TEST(TerminalFrontend, DrawsTypesAndLeavesTheScreenBehind) {
  ASSERT_TRUE(fs::exists(Program()));
  PtyRun run;
  ASSERT_TRUE(run.Start({Program(), "--video=terminal", "--speed=real"}));
  ASSERT_TRUE(run.ReadUntil("ZEBROLUX TEST PROGRAM", 20000)) << run.Output();
  const std::string& out = run.Output();
  EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos) << "drawn on the alternate screen";
  // White on blue, in true colour, and code page 437 made UTF-8.
  EXPECT_NE(out.find("\x1b[0;38;2;255;255;255;48;2;0;0;170mZEBROLUX TEST PROGRAM"), std::string::npos);
  EXPECT_TRUE(run.ReadUntil("Esc ends. \xc3\xa9", 5000));
  ASSERT_EQ(run.InitialModes().c_lflag & (ECHO | ICANON | ISIG), tcflag_t(ECHO | ICANON | ISIG));
  termios raw = run.Modes();
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u) << "raw input while running";

  size_t before_typing = run.Output().size();
  run.Send("h\xc3\xa9!");  // é has no key on a US board; it must still arrive as é
  ASSERT_TRUE(run.ReadUntil("!", 5000, before_typing)) << run.Output().substr(before_typing);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  run.Send("\x1b");  // a lone Esc is the Esc key, which ends the program with 3
  EXPECT_EQ(run.Finish(20000), 3);

  std::string all = run.Output();
  size_t left = all.rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos) << "the alternate screen was left";
  std::string after = all.substr(left);
  // The screen the program left, in its colours, on the normal screen.
  EXPECT_NE(after.find("ZEBROLUX TEST PROGRAM"), std::string::npos) << after;
  EXPECT_NE(after.find("Type, F2 saves, Esc ends. \xc3\xa9"), std::string::npos) << after;
  EXPECT_NE(after.find("h\xc3\xa9!"), std::string::npos) << after;
  EXPECT_NE(after.find("48;2;0;0;170m"), std::string::npos) << "in colour";
  termios restored = run.Modes();
  EXPECT_EQ(restored.c_lflag & (ECHO | ICANON | ISIG), run.InitialModes().c_lflag & (ECHO | ICANON | ISIG));
}

TEST(TerminalFrontend, CtrlCAndSignalsEndTheRunAndRestoreTheTerminal) {
  struct Case {
    const char* name;
    bool ctrl_c;
    int signal;
    int status;
  };
  const Case cases[] = {
      {"Ctrl+C", true, 0, 130}, {"SIGTERM", false, SIGTERM, 128 + SIGTERM}, {"SIGHUP", false, SIGHUP, 128 + SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyRun run;
    // /spin waits forever without reading keys: only the platform can end it.
    ASSERT_TRUE(run.Start({Program(), "--video=terminal", "--speed=real", "/spin"}));
    ASSERT_TRUE(run.ReadUntil("ZEBROLUX TEST PROGRAM", 20000)) << run.Output();
    if (c.ctrl_c) run.Send("\x03");
    else run.Signal(c.signal);
    EXPECT_EQ(run.Finish(20000), c.status);
    EXPECT_NE(run.Output().rfind("\x1b[?1049l"), std::string::npos);
    EXPECT_EQ(run.Modes().c_lflag & (ECHO | ICANON), run.InitialModes().c_lflag & (ECHO | ICANON));
  }
}

TEST(TerminalFrontend, TheReaderHearsTheIssueThroughTheDesktopsSound) {
  const fs::path issue = fs::path(ZEB_BINARY_DIR) / "ZEB-29";
  ASSERT_TRUE(fs::exists(issue));
  // SDL's disk driver stands in for a sound card: what the device plays is written to a file.
  testsupport::TempFolder scratch("zeb-terminal-sound");
  const fs::path heard = scratch / "heard.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", heard.c_str(), 1);
  PtyRun run;
  ASSERT_TRUE(run.Start({issue.string(), "--video=terminal", "--speed=real", "/nointro", "/nomusic"}));
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_TRUE(run.ReadUntil("Options", 30000)) << run.Output();
  // Reading on while waiting: a terminal nobody reads stops the program at its next write.
  auto keep_reading = [&](int ms) { run.ReadUntil("\x01 never shown", ms); };
  for (int move = 0; move < 2; ++move) {
    keep_reading(1000);
    run.Send("\x1b[B");  // Down: the menu's click
  }
  keep_reading(800);
  run.Signal(SIGTERM);
  run.Finish(20000);
  ASSERT_TRUE(fs::exists(heard)) << "no sound device was opened";
  std::string bytes = testsupport::ReadWholeFile(heard);
  int peak = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    int v = int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    peak = std::max(peak, v < 0 ? -v : v);
  }
  EXPECT_GT(bytes.size(), 48000u) << "the device ran for at least half a second";
  EXPECT_GT(peak, 500) << "the click of the menu move was heard";
}

// Terminals the screen cannot be drawn on are refused with the reason, before anything is sent to them;
// the others get what they can show.
TEST(TerminalFrontend, RefusesADumbTerminalWithItsReason) {
  for (const char* term : {"TERM=dumb", "TERM"}) {
    SCOPED_TRACE(term);
    PtyRun run;
    ASSERT_TRUE(run.Start({Program(), "--speed=real"}, {term}));
    EXPECT_EQ(run.Finish(20000), 1);
    EXPECT_NE(run.Output().find("cannot use the terminal"), std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find("TERM"), std::string::npos) << run.Output();
    EXPECT_EQ(run.Output().find("\x1b["), std::string::npos) << "nothing drawn on a terminal that cannot show it";
  }
}

TEST(TerminalFrontend, DrawsAsciiOutsideAUtf8LocaleAndNoColourUnderNoColor) {
  PtyRun run;
  ASSERT_TRUE(run.Start({Program(), "--video=terminal", "--speed=real"}, {"LANG=C", "NO_COLOR=1"}));
  ASSERT_TRUE(run.ReadUntil("ZEBROLUX TEST PROGRAM", 20000)) << run.Output();
  ASSERT_TRUE(run.ReadUntil("Esc ends. e", 5000)) << run.Output();  // the program's é, without its accent
  run.Send("\x1b");
  EXPECT_EQ(run.Finish(20000), 3);
  const std::string& out = run.Output();
  for (char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "a byte beyond ASCII";
  for (const char* colour : {";38;", ";48;", ";44m", ";37;"})
    EXPECT_EQ(out.find(colour), std::string::npos) << "colour " << colour << " under NO_COLOR";
  EXPECT_NE(out.find("\x1b[0;1mZEBROLUX TEST PROGRAM"), std::string::npos) << "white on blue shown as bold";
}

TEST(TerminalFrontend, SaysSoWhenTheTerminalIsSmallerThan80x25) {
  PtyRun run;
  ASSERT_TRUE(run.Start({Program(), "--video=terminal", "--speed=real"}, {}, 60, 20));
  EXPECT_TRUE(run.ReadUntil("This terminal is 60x20: the magazine needs 80x25", 20000)) << run.Output();
  run.Send("\x1b");
  EXPECT_EQ(run.Finish(20000), 3);
}

}  // namespace
