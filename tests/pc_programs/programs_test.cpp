// Programs on the machine's screen, end to end: our small terminal program run through DOS load and
// execute, its screen checked in text memory while it runs, the reader's keys from a scenario, and what
// is left of it (nothing) after it ends or the magazine closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "pc_programs/program_fixture.h"

namespace programs_test {
namespace {

class ProgramsOnScreen : public ProgramFixture {
 protected:
  // A screen of the magazine's own, to see whether it comes back.
  void DrawMagazineScreen() {
    for (int i = 0; i < 2000; ++i) {
      pc::Poke8(pc::kTextVideoSeg, uint16_t(i * 2), uint8_t('A' + i % 26));
      pc::Poke8(pc::kTextVideoSeg, uint16_t(i * 2 + 1), 0x1E);
    }
    pc::Regs hide;
    hide.ah = 0x01;
    hide.cx = 0x2000;
    pc::Int(0x10, hide);
  }
  static uint16_t CursorShape() {
    pc::Regs r;
    r.ah = 0x03;
    pc::Int(0x10, r);
    return r.cx;
  }
  static bool Blinks() {
    pc::Regs r;
    r.ax = 0x1007;
    r.bl = 0x10;
    pc::Int(0x10, r);
    return r.bh & 0x08;
  }
};

struct Cell {
  int column, row;
  char c;
  uint8_t attribute;
};

TEST_F(ProgramsOnScreen, WhatTheChildWritesIsInTextMemoryCellByCell) {
  DrawMagazineScreen();
  std::vector<uint8_t> magazine = TextMemory();
  std::vector<uint8_t> seen;
  pc::Regs cursor;
  ChildResult run = Exec("colours", "until text \"DONE\" within 20s\nkey Enter\nwait 20s\n", [&] {
    if (seen.empty() && ScreenHas("DONE") && ScreenHas("bottom line")) {
      seen = TextMemory();
      cursor.ah = 0x03;
      pc::Int(0x10, cursor);
    }
  });
  EXPECT_EQ(run.failures, "");
  EXPECT_FALSE(run.regs.cf);
  EXPECT_EQ(run.code, 5) << "the child ends with its own code when it has read the key";
  ASSERT_EQ(seen.size(), 4000u) << "the child's screen was never seen";
  // clang-format off
  const Cell cells[] = {
      {5, 2, 'R', 0x0C},  {7, 2, 'D', 0x0C},  {1, 3, 'b', 0x16},   {13, 3, 'e', 0x16},  {10, 4, 'X', 0x04},
      {11, 4, 'Y', 0x01}, {1, 5, 'r', 0x70},  {5, 5, 'i', 0xD0},   {1, 6, 'c', 0x07},   {4, 6, '\x82', 0x07},
      {6, 6, '\xDB', 0x07}, {8, 6, '?', 0x07}, {1, 25, 'b', 0x07}, {20, 10, 'D', 0x07}, {1, 1, ' ', 0x07},
  };
  // clang-format on
  for (const Cell& c : cells) {
    size_t at = size_t((c.row - 1) * 80 + c.column - 1) * 2;
    EXPECT_EQ(seen[at], uint8_t(c.c)) << c.column << "," << c.row;
    EXPECT_EQ(seen[at + 1], c.attribute) << c.column << "," << c.row;
  }
  EXPECT_EQ(cursor.dh, 11);
  EXPECT_EQ(cursor.dl, 29);
  EXPECT_EQ(TextMemory(), magazine) << "the magazine's screen comes back as it was";
  EXPECT_EQ(CursorShape(), 0x2000);
  EXPECT_TRUE(Blinks());
}

TEST_F(ProgramsOnScreen, TheReadersKeysReachTheChildAsATerminalSendsThem) {
  ChildResult run = Exec("", R"(until text "ECHO READY" within 20s
type "hi"
until text "typed: hi" within 10s
key Up F1 Enter Backspace Ctrl+C Esc
until text "68 69 1b 5b 41 1b 4f 50 0d 7f 03 1b" within 10s
type "q"
wait 20s
)");
  EXPECT_EQ(run.failures, "");
  EXPECT_FALSE(run.closed) << "Ctrl+C is the child's key, not the end of the magazine";
  EXPECT_EQ(run.code, 0);
}

TEST_F(ProgramsOnScreen, AChildLeavingTheAlternateScreenOnChangesNothingAfterIt) {
  DrawMagazineScreen();
  std::vector<uint8_t> magazine = TextMemory();
  uint8_t alt_attribute = 0;
  ChildResult alt = Exec("altscreen", "wait 20s\n", [&] {
    if (ScreenHas("ALT SCREEN")) alt_attribute = pc::Peek8(pc::kTextVideoSeg, 1);
  });
  EXPECT_EQ(alt.code, 0);
  EXPECT_EQ(alt_attribute, 0x4F) << "bright white on red, as the child asked";
  EXPECT_EQ(TextMemory(), magazine);
  EXPECT_EQ(CursorShape(), 0x2000);
  EXPECT_TRUE(Blinks());

  // The next program starts on a fresh terminal: the main screen, the usual colours, a cursor.
  std::vector<uint8_t> seen;
  uint16_t shape = 0;
  ChildResult next = Exec("colours", "until text \"DONE\" within 20s\nkey Enter\nwait 20s\n", [&] {
    if (seen.empty() && ScreenHas("DONE") && ScreenHas("bottom line")) seen = TextMemory(), shape = CursorShape();
  });
  EXPECT_EQ(next.code, 5);
  ASSERT_EQ(seen.size(), 4000u);
  EXPECT_EQ(seen[1], 0x07);
  EXPECT_EQ(seen[(1 * 80 + 4) * 2 + 1], 0x0C);
  EXPECT_FALSE(shape & 0x2000);
}

// The pace is a ceiling on what the terminal takes from the child: a loaded host only lowers it.
TEST_F(ProgramsOnScreen, AFloodingChildIsPacedAndEndsWithTheMagazine) {
  std::string mark = Mark("flood");
  using Wall = std::chrono::steady_clock;
  Wall::time_point first;
  bool started = false;
  long last_line = 0;
  double seconds = 0;
  ChildResult run = Exec("flood " + mark, "wait 60s\n", [&] {
    if (!started && ScreenHas("line ")) started = true, first = Wall::now();
    if (!started) return;
    seconds = std::chrono::duration<double>(Wall::now() - first).count();
    std::string bottom = ScreenRow(25).substr(0, 24) + ScreenRow(24).substr(0, 24);
    size_t at = bottom.find("line ");
    if (at != std::string::npos) last_line = std::max(last_line, std::atol(bottom.c_str() + at + 5));
    if (seconds >= 1.5) pc::RequestQuit(0);
  });
  EXPECT_TRUE(run.closed);
  ASSERT_TRUE(started) << "the flood never reached the screen";
  EXPECT_GT(last_line, 100);
  // Each line is at least 8 bytes; one second's credit to start with, and what the pty held besides.
  double allowed_bytes = 65536.0 * (seconds + 1.0) + 65536.0;
  EXPECT_LT(double(last_line) * 8.0, allowed_bytes) << last_line << " lines in " << seconds << " s";
  EXPECT_TRUE(GoneSoon(mark));
}

// The sample issue's program item: its plasma, in colour, until a key.
TEST_F(ProgramsOnScreen, TheDemoProgramPlaysItsPlasmaInColourUntilAKey) {
  const std::string demo = std::string(ZEB_BINARY_DIR) + "/tools/zeb-demo-program/zeb-demo-program";
  if (!std::filesystem::exists(demo)) GTEST_SKIP() << "the tools are not built here (ZEB_SKIP_TOOLS)";
  std::set<uint8_t> colours;
  std::vector<uint8_t> first, later;
  ChildResult run = Exec(
      "", "until text \"hello from inside issue 29\" within 20s\nwait 1s\nkey Space\nwait 20s\n",
      [&] {
        if (!ScreenHas("Press any key to go back")) return;
        (first.empty() ? first : later) = TextMemory();
        for (int at = 160; at < 24 * 160; at += 2) colours.insert(pc::Peek8(pc::kTextVideoSeg, uint16_t(at + 1)));
      },
      demo);
  EXPECT_EQ(run.failures, "");
  EXPECT_EQ(run.code, 0) << "a key ends it";
  EXPECT_GE(colours.size(), 8u) << "the plasma's cells show many colour pairs";
  EXPECT_NE(first, later) << "and it moves";
}

class ProgramsInReach : public ProgramsOnScreen, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ProgramsOnScreen::SetUp();
    if (GetParam()) {
      if (!SandboxHere()) GTEST_SKIP() << "bubblewrap is not installed here or cannot make its namespaces";
    } else {
      WithoutSandbox();
    }
  }
};

TEST_P(ProgramsInReach, AChildThatIgnoresTheRequestToEndIsKilledOnClose) {
  std::string mark = Mark("stubborn");
  ChildResult run = Exec("stubborn " + mark, "wait 60s\n", [&] {
    if (ScreenHas("STUBBORN READY")) pc::RequestQuit(0);
  });
  EXPECT_TRUE(run.closed);
  EXPECT_TRUE(GoneSoon(mark));
}

TEST_P(ProgramsInReach, WhatLeavesItsSessionEndsWhenTheChildEnds) {
  std::string mark = Mark("leave-exit");
  ChildResult run = Exec("leave " + mark + " exit", "wait 60s\n");
  EXPECT_FALSE(run.closed);
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(GoneSoon(mark)) << ProcessesWith(mark) << " left running";
}

TEST_P(ProgramsInReach, WhatLeavesItsSessionEndsWhenTheMagazineCloses) {
  std::string mark = Mark("leave-stay");
  ChildResult run = Exec("leave " + mark + " stay", "wait 60s\n", [&] {
    if (ScreenHas("LEFT READY")) pc::RequestQuit(0);
  });
  EXPECT_TRUE(run.closed);
  EXPECT_TRUE(GoneSoon(mark)) << ProcessesWith(mark) << " left running";
}

// Ctrl+C on a terminal in line mode is the program's signal, which it may catch: the sandbox around it
// must not take it instead.
TEST_P(ProgramsInReach, CtrlCInterruptsTheProgramNotTheMagazine) {
  ChildResult run = Exec("interrupt", R"(until text "INTERRUPT READY" within 20s
key Ctrl+C
until text "GOT SIGINT" within 10s
type "q"
key Enter
wait 20s
)");
  EXPECT_EQ(run.failures, "");
  EXPECT_FALSE(run.closed);
  EXPECT_EQ(run.code, 0);
}

INSTANTIATE_TEST_SUITE_P(Sandbox, ProgramsInReach, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "InTheSandbox" : "WithTheReadersRights";
});

// What the child could reach: the reader's home, a folder outside its own, the network (a port of this
// host that is listening), its own folder.
class ProgramReach : public ProgramsOnScreen {
 protected:
  std::string Try() {
    std::filesystem::path home = directory_ / "home";
    std::filesystem::create_directories(home);
    MakeHostFile((home / "secret.txt").string(), "the reader's own");
    setenv("HOME", home.c_str(), 1);
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bool listening = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     listen(listener, 4) == 0 &&
                     getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    EXPECT_TRUE(listening);
    std::string seen;
    ChildResult run = Exec("reach " + (home / "secret.txt").string() + " " + (directory_ / "outside.txt").string() +
                               " " + std::to_string(ntohs(address.sin_port)) + " " + next_file_,
                           "until text \"DONE\" within 20s\nkey Enter\nwait 20s\n", [&] {
                             if (seen.empty() && ScreenHas("DONE"))
                               for (int row = 1; row <= 7; ++row) seen += ScreenRow(row).substr(0, 20) + "|";
                           });
    close(listener);
    EXPECT_EQ(run.failures, "");
    EXPECT_EQ(run.code, 0);
    return seen;
  }
  std::string next_file_ = "/nonexistent";
};

TEST_F(ProgramReach, InTheSandboxOnlyItsOwnFolderIsWithinReach) {
  if (!SandboxHere()) GTEST_SKIP() << "bubblewrap is not installed here or cannot make its namespaces";
  std::string seen = Try();
  EXPECT_NE(seen.find("home refused"), std::string::npos) << seen;
  EXPECT_NE(seen.find("outside refused"), std::string::npos) << seen;
  EXPECT_NE(seen.find("own allowed"), std::string::npos) << seen;
  EXPECT_NE(seen.find("net refused"), std::string::npos) << seen;
  EXPECT_NE(seen.find("pid 2 "), std::string::npos) << "its own process numbers: " << seen;
  EXPECT_FALSE(std::filesystem::exists(directory_ / "outside.txt"));
}

// The reader's saved articles and forms lie beside the magazine, wherever that is (here a folder of the
// build tree: the test's own scratch folder is under /tmp, which the sandbox replaces anyway).
TEST_F(ProgramReach, InTheSandboxTheMagazinesFolderIsOutOfSight) {
  if (!SandboxHere()) GTEST_SKIP() << "bubblewrap is not installed here or cannot make its namespaces";
  std::filesystem::path beside = std::filesystem::path(ZEB_BINARY_DIR) / ("zeb-reach-" + std::to_string(getpid()));
  std::filesystem::create_directories(beside);
  MakeHostFile((beside / "FORM.TXT").string(), "the reader's answers");
  std::filesystem::current_path(beside);
  next_file_ = (beside / "FORM.TXT").string();
  std::string seen = Try();
  std::filesystem::current_path(directory_);
  std::filesystem::remove_all(beside);
  EXPECT_NE(seen.find("next refused"), std::string::npos) << seen;
}

// The same program without a sandbox reaches all of it: the consent box says so.
TEST_F(ProgramReach, WithTheReadersRightsEverythingIsWithinReach) {
  WithoutSandbox();
  std::string seen = Try();
  EXPECT_NE(seen.find("home allowed"), std::string::npos) << seen;
  EXPECT_NE(seen.find("outside allowed"), std::string::npos) << seen;
  EXPECT_NE(seen.find("net allowed"), std::string::npos) << seen;
}

class ProgramConsent : public ProgramsOnScreen {
 protected:
  void SetUp() override {
    ProgramsOnScreen::SetUp();
    info_.programs = pc::ProgramPolicy::kAsk;
    pc::SetProgramPolicy(pc::ProgramPolicy::kAsk);
  }
};

TEST_F(ProgramConsent, TheBoxSaysWhetherTheProgramIsSandboxed) {
  if (!SandboxHere()) GTEST_SKIP() << "bubblewrap is not installed here or cannot make its namespaces";
  ChildResult run = Exec("colours", "until text \"It runs in a sandbox: no network\" within 5s\nkey N\nwait 5s\n");
  EXPECT_EQ(run.failures, "");
  EXPECT_TRUE(run.regs.cf) << "N runs nothing";
}

TEST_F(ProgramConsent, WithoutASandboxTheBoxSaysItRunsWithTheReadersRights) {
  WithoutSandbox();
  ChildResult run = Exec("colours",
                         "until text \"with your\" within 5s\nexpect text \"rights: it can read, change and delete\"\n"
                         "key N\nwait 5s\n");
  EXPECT_EQ(run.failures, "");
  EXPECT_TRUE(run.regs.cf);
}

}  // namespace
}  // namespace programs_test
