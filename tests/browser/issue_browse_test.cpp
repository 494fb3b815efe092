// Whole runs of the built sample issue under the headless front end, each on its own copy in a
// temporary folder: the menus with keys and the mouse, the marks, the locks, the program item, and the
// options that outlive the run.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/png_image.h"
#include "support/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kBuiltIssue = fs::path(ZEB_BINARY_DIR) / "ZEB-29";

struct RunResult {
  int status = -1;
  std::string out, err;
};

using testsupport::ReadWholeFile;

class IssueBrowse : public ::testing::Test {
 public:
  struct Shot;

 protected:
  void SetUp() override {
    scratch_ = std::make_unique<testsupport::TempFolder>(
        std::string("zeb-browse-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    dir_ = scratch_->Path();
    issue_ = dir_ / "ZEB-29";
    fs::copy_file(kBuiltIssue, issue_);
    fs::permissions(issue_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    scratch_.reset();
  }

  bool through_engine_ = false;  // zebrolux-engine ISSUE: the issue read as data
  RunResult Start(const std::string& script, std::vector<std::string> args = {"/nointro"}) {
    fs::path script_file = dir_ / "scenario.txt";
    std::ofstream(script_file) << script;
    fs::path exe = through_engine_ ? fs::path(ZEB_BINARY_DIR) / "zebrolux-engine" : issue_;
    std::vector<std::string> all = {"--video=none", "--speed=fast", "--script=" + script_file.string()};
    if (through_engine_) all.push_back(issue_.string());
    all.insert(all.end(), args.begin(), args.end());
    testsupport::ChildRun child = testsupport::RunChild(exe, all, std::chrono::seconds(120), {.directory = dir_});
    testsupport::WriteWholeFile(dir_ / "stdout.txt", child.out);
    testsupport::WriteWholeFile(dir_ / "stderr.txt", child.err);
    RunResult run;
    run.status = child.status;
    run.out = child.out;
    run.err = child.err;
    return run;
  }

 public:
  // The picture the run left, 720x400 in text mode, as RGB.
  struct Shot : testsupport::Image {
    // Whether any pixel of the 9x16 text cell (1-based) has exactly this colour.
    bool CellHas(int column, int row, uint8_t r, uint8_t g, uint8_t b) const {
      const uint32_t colour = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
      for (int y = (row - 1) * 16; y < row * 16; ++y) {
        for (int x = (column - 1) * 9; x < column * 9; ++x) {
          if (pixels[size_t(y * width + x)] == colour) return true;
        }
      }
      return false;
    }
    bool CellLit(int column, int row) const {
      for (int y = (row - 1) * 16; y < row * 16; ++y) {
        for (int x = (column - 1) * 9; x < column * 9; ++x) {
          if (pixels[size_t(y * width + x)] != 0) return true;
        }
      }
      return false;
    }
  };

 protected:
  Shot Picture(const std::string& name) {
    Shot shot;
    if (!testsupport::ReadPng(dir_ / name, shot)) return Shot{};
    return shot;
  }
  std::string Dump(const std::string& name) { return ReadWholeFile(dir_ / name); }

  std::unique_ptr<testsupport::TempFolder> scratch_;
  fs::path dir_, issue_;
};

// The white of attribute 15 at brightness 7 (the palette as stored).
bool Highlighted(const IssueBrowse::Shot& s, int column, int row) { return s.CellHas(column, row, 255, 255, 255); }

constexpr const char* kMenuUp = "until text \"Press F1 for Options\" within 10s\nwait 2s\n";

TEST_F(IssueBrowse, StatusLineClockAndTheHighlightsWrapRules) {
  // The Extras menu (right item G): six items in one column at column 24 from row 10, titles from 28.
  RunResult run = Start(std::string(kMenuUp) +
                        "expect text \"[00:00:0\"\n"
                        "dump first.txt\n"
                        "key G Enter\nuntil text \"E X T R A S\" within 5s\nwait 2s\n"
                        "key Up\nwait 300ms\nscreenshot up.png\n"                 // 1 -> 6
                        "key Down\nwait 300ms\nscreenshot down.png\n"             // 6 -> 1
                        "key Right Left 7\nwait 300ms\nscreenshot ignored.png\n"  // nothing moves
                        "key PgDn\nwait 300ms\nscreenshot pgdn.png\n"             // 1 -> 6
                        "key 3\nwait 300ms\nscreenshot three.png\n"
                        "key PgUp\nwait 300ms\nscreenshot pgup.png\n"  // 3 -> 1
                        "key End\nkey Home\nwait 300ms\nscreenshot home.png\n");
  ASSERT_EQ(run.status, 0) << run.err;
  std::string first = Dump("first.txt");
  EXPECT_EQ(first.rfind("  Press F1 for Options", 0), 0u) << first;
  struct Case {
    const char* shot;
    int row;
  };
  const Case cases[] = {{"up.png", 15},    {"down.png", 10}, {"ignored.png", 10}, {"pgdn.png", 15},
                        {"three.png", 12}, {"pgup.png", 10}, {"home.png", 10}};
  for (const Case& c : cases) {
    Shot shot = Picture(c.shot);
    ASSERT_EQ(shot.width, 720) << c.shot;
    for (int row = 10; row <= 15; ++row) {
      EXPECT_EQ(Highlighted(shot, 29, row), row == c.row) << c.shot << " row " << row;
    }
  }
}

TEST_F(IssueBrowse, EscIsIgnoredWhileTheMenuFadesIn) {
  RunResult run = Start(
      "until text \"Press F1 for Options\" within 10s\n"
      "key Esc\n"
      "wait 2s\n"
      "expect text \"CONTENTS\"\n"
      "key Esc\n"
      "wait 2s\n"
      "expect no text \"CONTENTS\"\n");
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(IssueBrowse, VisitedMarksStayAfterLeavingAndEnteringAMenuAgain) {
  // Reviews (left item 3) holds the five reviews; its items stand at column 24 from row 11.
  RunResult run = Start(std::string(kMenuUp) +
                        "key 3 Enter\nuntil text \"R E V I E W S\" within 5s\nwait 2s\n"
                        "screenshot before.png\n"
                        "key 2 Enter\nuntil text \"[F1]=Options\" within 5s\nwait 1s\nkey Esc\n"
                        "until text \"R E V I E W S\" within 5s\nwait 2s\n"
                        "screenshot returned.png\n"
                        "key Esc\nuntil text \"CONTENTS\" within 5s\nwait 2s\n"
                        "screenshot root.png\n"
                        "key Enter\nuntil text \"R E V I E W S\" within 5s\nwait 2s\n"
                        "screenshot again.png\n");
  ASSERT_EQ(run.status, 0) << run.err;
  Shot before = Picture("before.png"), returned = Picture("returned.png"), root = Picture("root.png"),
       again = Picture("again.png");
  EXPECT_FALSE(before.CellLit(26, 12));
  EXPECT_TRUE(returned.CellLit(26, 12));
  EXPECT_FALSE(returned.CellLit(26, 11));
  EXPECT_TRUE(root.CellLit(9, 14));  // the Reviews item itself, once it was left
  EXPECT_TRUE(again.CellLit(26, 12));
  EXPECT_TRUE(Highlighted(again, 28, 11));  // a menu entered anew starts on its first item
}

TEST_F(IssueBrowse, TheMouseMovesOpensAndLeaves) {
  RunResult run = Start(std::string(kMenuUp) +
                        "click left 60 18\n"  // right item 7: Extras
                        "until text \"E X T R A S\" within 5s\nwait 2s\n"
                        "click right 40 5\n"
                        "until text \"CONTENTS\" within 5s\nwait 2s\n"
                        "screenshot back.png\n"
                        "click left 30 1\n"
                        "until text \"OPTIONS\" within 5s\nwait 1s\n"
                        "click right 40 10\n"
                        "until text \"CONTENTS\" within 5s\nwait 2s\n"
                        "click right 40 10\nwait 3s\n"
                        "expect no text \"CONTENTS\"\n");
  ASSERT_EQ(run.status, 0) << run.err;
  Shot back = Picture("back.png");
  EXPECT_TRUE(Highlighted(back, 57, 18));  // the highlight stayed where the click put it
  EXPECT_TRUE(back.CellLit(54, 18));       // and the item carries its mark
}

// With mouse support off the driver's cursor stays away until the reader moves the mouse: the first
// menu shows exactly what a machine without a mouse shows.
TEST_F(IssueBrowse, TheMouseCursorWaitsForTheReadersMotion) {
  const std::string script =
      std::string(kMenuUp) + "screenshot still.png\nmouse 6 0\nwait 200ms\nscreenshot moved.png\n";
  RunResult without = Start(script, {"/nointro", "--clock=2026-01-01T12:00:00", "--machine=mouse=off"});
  ASSERT_EQ(without.status, 0) << without.err;
  fs::rename(dir_ / "still.png", dir_ / "no-mouse-still.png");
  fs::rename(dir_ / "moved.png", dir_ / "no-mouse-moved.png");
  RunResult with = Start(script, {"/nointro", "--clock=2026-01-01T12:00:00"});
  ASSERT_EQ(with.status, 0) << with.err;
  Shot still = Picture("still.png"), moved = Picture("moved.png");
  Shot bare_still = Picture("no-mouse-still.png"), bare_moved = Picture("no-mouse-moved.png");
  ASSERT_FALSE(still.pixels.empty());
  ASSERT_FALSE(moved.pixels.empty());
  EXPECT_EQ(still.pixels, bare_still.pixels) << "a cursor stands on the menu before the mouse moved";
  EXPECT_NE(moved.pixels, bare_moved.pixels) << "moving the mouse brings no cursor up";
}

TEST_F(IssueBrowse, LockedCornerRefusesAWrongPasswordAndOpensForTheRightOne) {
  RunResult run = Start(std::string(kMenuUp) +
                        "key G Enter\nuntil text \"E X T R A S\" within 5s\nwait 2s\n"
                        "key 4 Enter\nuntil text \"Enter Password\" within 5s\n"
                        "expect text \"( Hint : Clear 30 lines in the block game )\"\n"
                        "type \"stripez\"\nexpect text \"STRIPEZ\"\nkey Enter\n"
                        "until text \"E X T R A S\" within 5s\nwait 2s\n"
                        "key Enter\nuntil text \"Enter Password\" within 5s\n"
                        "type \"stripes\"\nkey Enter\n"
                        "until text \"S E C R E T\" within 5s\nwait 2s\n"
                        "key 3 Enter\nuntil text \"E X T R A S\" within 5s\nwait 2s\n"
                        "key 5 Enter\nuntil text \"Enter Password\" within 5s\n"
                        "expect no text \"Hint\"\n"
                        "type \"Zebra\"\nexpect text \"Zebra\"\nkey Enter\n"
                        "until text \"If you can read this, you found the key.\" within 5s\n");
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(IssueBrowse, TheProgramItemRunsOnlyWhenTheReaderSaysYesAndLeavesNothing) {
  // The reader's own file of the old scratch name is none of the program item's business.
  fs::path own = dir_ / "zeb-temp.exe";
  std::ofstream(own) << "keep me";
  const std::string kOpen = std::string(kMenuUp) + "key G Enter\nuntil text \"E X T R A S\" within 5s\nwait 2s\n";
  const std::string kBack = "until text \"E X T R A S\" within 10s\nwait 1s\n";
  const char* kHello = "Zebrolux demo program: hello from inside issue 29.";
  struct Case {
    const char* programs;
    std::string answer;
    bool runs;
  };
  const Case cases[] = {
      {nullptr, "", false},  // without video nobody can be asked: no
      {"--programs=ask", "until text \"wants to run a program\" within 5s\nkey Enter\nwait 1s\n", false},
      {"--programs=ask", "until text \"wants to run a program\" within 5s\nkey Y\nwait 2s\n", true},
      {"--programs=yes", "wait 2s\n", true},
  };
  // The demo shows on the magazine's screen until a key; the dump is taken while it would.
  const std::string kLook = "dump during.txt\nkey Space\n";
  for (const Case& c : cases) {
    std::vector<std::string> args = {"/nointro"};
    if (c.programs) args.insert(args.begin(), c.programs);
    RunResult run = Start(kOpen + "key 2 Enter\n" + c.answer + kLook + kBack, args);
    std::string what = std::string(c.programs ? c.programs : "default") + " " + c.answer;
    ASSERT_EQ(run.status, 0) << what << run.err;
    EXPECT_EQ(Dump("during.txt").find(kHello) != std::string::npos, c.runs) << what << Dump("during.txt");
    EXPECT_EQ(run.out.find(kHello), std::string::npos) << "no byte of the program reaches the host: " << run.out;
    EXPECT_EQ(ReadWholeFile(own), "keep me") << what;
  }
}

constexpr const char* kBrightnessUp =
    "click left 30 1\nuntil text \"OPTIONS\" within 5s\nwait 1s\n"
    "key 6 Right Right\nwait 500ms\nkey Esc\n"
    "until text \"CONTENTS\" within 5s\nwait 2s\nkey Esc\nwait 3s\n";
constexpr const char* kShowOptions = "click left 30 1\nuntil text \"OPTIONS\" within 5s\nwait 1s\ndump options.txt\n";

std::string BrightnessRow(const std::string& dump) {
  size_t at = dump.find("Brightness");
  return at == std::string::npos ? "" : dump.substr(at, dump.find(']', at) + 1 - at);
}
const std::string kBrightness7 = "Brightness [███████········]";
const std::string kBrightness9 = "Brightness [█████████······]";

TEST_F(IssueBrowse, TheBrightnessSurvivesARestartAndDefaultPutsItBack) {
  RunResult first = Start(std::string(kMenuUp) + kShowOptions + "key Esc\nwait 2s\n" + kBrightnessUp);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(BrightnessRow(Dump("options.txt")), kBrightness7);
  EXPECT_TRUE(fs::status(issue_).permissions() ==
              (fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec));

  RunResult second = Start(std::string(kMenuUp) + kShowOptions);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(BrightnessRow(Dump("options.txt")), kBrightness9);

  RunResult restored = Start(std::string(kMenuUp) + kShowOptions, {"/nointro", "/default"});
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(BrightnessRow(Dump("options.txt")), kBrightness7);
  RunResult after = Start(std::string(kMenuUp) + kShowOptions);
  EXPECT_EQ(BrightnessRow(Dump("options.txt")), kBrightness7);
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().find(".zeb-"), std::string::npos) << entry.path();
  }
}

TEST_F(IssueBrowse, SavingTheSettingsNeverTakesTheFileOverNorCutsALink) {
  fs::path link = dir_ / "ZEB-29-LINK";
  fs::create_hard_link(issue_, link);
  bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(issue_.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(dir_.c_str(), 65534, 65534), 0);
    fs::permissions(issue_, fs::perms(0775));
    fs::permissions(dir_, fs::perms(0775));
  }
  struct stat before {};
  ASSERT_EQ(stat(issue_.c_str(), &before), 0);
  auto same_file = [&](const char* what) {
    struct stat now {};
    ASSERT_EQ(stat(issue_.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, before.st_ino) << what;
    EXPECT_EQ(now.st_uid, before.st_uid) << what;
    EXPECT_EQ(now.st_gid, before.st_gid) << what;
    EXPECT_EQ(now.st_mode, before.st_mode) << what;
    EXPECT_EQ(now.st_nlink, 2u) << what;
    for (const auto& entry : fs::directory_iterator(dir_))
      EXPECT_EQ(entry.path().filename().string().find(".zeb-"), std::string::npos) << entry.path();
  };
  // The running issue cannot be written in place, and a rename would break the link (and give the
  // file to the reader): the settings last for this run only, as on a read-only file.
  RunResult running = Start(std::string(kMenuUp) + kBrightnessUp);
  ASSERT_EQ(running.status, 0) << running.err;
  same_file("running");
  Start(std::string(kMenuUp) + kShowOptions);
  EXPECT_EQ(BrightnessRow(Dump("options.txt")), kBrightness7);

  // Read as data, the file takes the 7 bytes in place: owner, mode and both names stay.
  through_engine_ = true;
  RunResult as_data = Start(std::string(kMenuUp) + kBrightnessUp);
  ASSERT_EQ(as_data.status, 0) << as_data.err;
  same_file("as data");
  through_engine_ = false;
  Start(std::string(kMenuUp) + kShowOptions);
  EXPECT_EQ(BrightnessRow(Dump("options.txt")), kBrightness9);
  EXPECT_EQ(ReadWholeFile(link), ReadWholeFile(issue_));
}

TEST_F(IssueBrowse, AKillAtAnyMomentOfTheSavesLeavesTheIssueWholeAndNothingBehind) {
  std::string original = ReadWholeFile(issue_);
  std::string script = std::string(kMenuUp);
  for (int i = 0; i < 20; ++i)
    script += "key F1\nuntil text \"OPTIONS\" within 5s\nkey 6 Right\nkey Esc\nuntil text \"CONTENTS\" within 5s\n";
  std::ofstream(dir_ / "saves.txt") << script;
  for (int round = 0; round < 12; ++round) {
    testsupport::Child run(issue_,
                           {"--video=none", "--speed=fast", "--script=" + (dir_ / "saves.txt").string(), "/nointro"},
                           {.directory = dir_});
    usleep(useconds_t(40000 + round * 23000));
    run.Kill();
    std::string now = ReadWholeFile(issue_);
    ASSERT_EQ(now.size(), original.size()) << "round " << round;
    size_t differing = 0;
    for (size_t i = 0; i < now.size(); ++i) differing += now[i] != original[i];
    EXPECT_LE(differing, 7u) << "round " << round << ": only the settings record may change";
  }
  EXPECT_NE(ReadWholeFile(issue_), original) << "the kills came while saves were being made";
  // The next start clears whatever a killed save left, and the issue still runs.
  RunResult after = Start(std::string(kMenuUp) + kShowOptions);
  EXPECT_EQ(after.status, 0) << after.err;
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".zeb-"), std::string::npos) << entry.path();
}

TEST_F(IssueBrowse, AReadOnlyIssueKeepsWorkingAndKeepsItsValues) {
  fs::permissions(issue_, fs::perms::owner_read | fs::perms::owner_exec);
  std::string before = ReadWholeFile(issue_);
  RunResult changed = Start(std::string(kMenuUp) +
                            "click left 30 1\nuntil text \"OPTIONS\" within 5s\nwait 1s\n"
                            "key 6 Right Right\nwait 500ms\nkey Esc\n"
                            "until text \"CONTENTS\" within 5s\nwait 2s\n" +
                            kShowOptions);
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_EQ(BrightnessRow(Dump("options.txt")), kBrightness9);  // in effect for this run
  EXPECT_EQ(ReadWholeFile(issue_), before);
  RunResult again = Start(std::string(kMenuUp) + kShowOptions);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(BrightnessRow(Dump("options.txt")), kBrightness7);
}

std::string RowOf(const std::string& dump, const std::string& label) {
  size_t at = dump.find(label);
  if (at == std::string::npos) return "";
  size_t end = dump.find('\n', at);
  return dump.substr(at, end - at);
}

TEST_F(IssueBrowse, TheOptionsEntriesChangeTheirValuesAndGreyWhatDoesNotApply) {
  RunResult run = Start(std::string(kMenuUp) +
                        "key F1\nuntil text \"OPTIONS\" within 5s\nwait 1s\n"
                        "screenshot browser.png\ndump opened.txt\n"
                        "key 4 Right 5 Enter 7 Right 3 Right\nwait 500ms\n"
                        "key 1 Right Right Right Right Enter\nwait 500ms\n"  // 12 -> 16 -> 0
                        "key Up\nwait 300ms\nscreenshot up.png\n"            // from 1 to the last entry, 11
                        "dump changed.txt\n"
                        "key Enter\nuntil text \"CONTENTS\" within 5s\nwait 2s\n"
                        "key 3 Enter\nuntil text \"R E V I E W S\" within 5s\nwait 2s\n"
                        "key 1 Enter\nuntil text \"[F1]=Options\" within 5s\nwait 1s\n"
                        "key F1\nuntil text \"OPTIONS\" within 5s\nwait 1s\n"
                        "screenshot viewer.png\n");
  ASSERT_EQ(run.status, 0) << run.err;
  std::string changed = Dump("changed.txt");
  EXPECT_NE(RowOf(changed, "Rotate Music").find("[off/ON]"), std::string::npos) << changed;
  EXPECT_NE(RowOf(changed, "Mouse Support").find("[off/ON]"), std::string::npos) << changed;
  EXPECT_NE(RowOf(changed, "Text Font").find("Thin"), std::string::npos) << changed;  // Standard, then Thin
  EXPECT_NE(RowOf(changed, "Music Vol").find("[················]"), std::string::npos) << changed;
  // The next tune of the table, named centred under "Now Playing".
  std::string opened = Dump("opened.txt");
  auto tune_row = [](const std::string& dump) {
    size_t at = dump.find("Now Playing");
    size_t start = dump.find('\n', at) + 1;
    return dump.substr(start, dump.find('\n', start) - start);
  };
  EXPECT_NE(tune_row(opened).find("(c)"), std::string::npos) << opened;
  EXPECT_NE(tune_row(changed).find("(c)"), std::string::npos) << changed;
  EXPECT_NE(tune_row(opened), tune_row(changed));
  // Grey entries: 8 and 9 from the browser, 10 from an article; the labels' brown elsewhere.
  auto grey = [](const Shot& s, int row) { return s.CellHas(30, row, 85, 85, 85) && !s.CellHas(30, row, 170, 85, 0); };
  Shot browser = Picture("browser.png"), viewer = Picture("viewer.png"), up = Picture("up.png");
  EXPECT_TRUE(grey(browser, 16));
  EXPECT_TRUE(grey(browser, 17));
  EXPECT_FALSE(grey(browser, 18));
  EXPECT_FALSE(grey(viewer, 16));
  EXPECT_FALSE(grey(viewer, 17));
  EXPECT_TRUE(grey(viewer, 18));
  // The highlight (4Fh: white on red) on entry 11's number.
  EXPECT_TRUE(up.CellHas(26, 19, 255, 255, 255));
  EXPECT_FALSE(up.CellHas(26, 9, 255, 255, 255));
}

}  // namespace
