// What a user meets on the command lines of the engine, an issue and the builder: --help and --version
// answered on stdout with status 0, every mistake answered on stderr as "PROGRAM: NAME: reason" under
// one prefix per program, and a usage mistake with status 2 and where to read more.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/files.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// Programs are started by their full path here, while their working folder is the scratch one, so
// the bare file names in the table mean the files SetUp makes.
const fs::path kBuild = ZEB_BINARY_DIR;

// One run and what it must show. The two texts are looked for anywhere in their stream, and an
// empty one is not looked for. An empty err_has together with status 0 means more: stderr must
// then be silent.
struct Case {
  std::string program;  // under the build folder
  std::vector<std::string> args;
  int status;
  std::string out_has, err_has;
  bool try_help = false;  // a usage mistake: the last line points at --help
};

// Splits at newlines without keeping them. A closing newline adds no empty entry, so "a\nb\n"
// gives two lines and the last entry is the last real message; empty text gives no entries at all.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CommandLine : public ::testing::Test {
 protected:
  // Makes one file or folder for each kind of wrong argument, plus a small issue that does build.
  // Names such as no-such.zeb in the table must stay absent here.
  void SetUp() override {
    folder_ = std::make_unique<testsupport::TempFolder>("zeb-command-line");
    std::ofstream(Dir() / "notes.txt") << "just a text file";
    std::ifstream issue(kBuild / "ZEB-29", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(issue)), std::istreambuf_iterator<char>());
    // Guards the subtraction below: with more than 200000 bytes read, taking 100000 off the end
    // cannot wrap round and still leaves over half of the issue.
    ASSERT_GT(bytes.size(), 200000u) << "the sample issue is not built";
    std::ofstream(Dir() / "cut.zeb", std::ios::binary) << bytes.substr(0, bytes.size() - 100000);
    // The engine and the builder are both programs without an issue, yet they must get different
    // answers: the first is recognised as the engine alone, the second is just not an issue.
    fs::copy_file(kBuild / "zebrolux-engine", Dir() / "engine");
    fs::copy_file(kBuild / "tools/zeb-build", Dir() / "builder");
    fs::create_directories(Dir() / "empty folder");
    fs::create_directories(Dir() / "small");
    std::string article;
    for (int row = 1; row <= 24; ++row) article += "line " + std::to_string(row) + "\n";
    std::ofstream(Dir() / "small" / "a.txt") << article;
    std::ofstream(Dir() / "small" / "menu.txt") << "row 1\nrow 2\nrow 3\n";
    // The manifest names menu.txt and a.txt without a folder. The builder runs one level up, so a
    // successful build also shows that these names are resolved from the manifest's folder.
    std::ofstream(Dir() / "small" / "issue.toml")
        << "[issue]\nname = \"SMALL\"\ntitle = \"SMALL\"\n[menu]\nfirst_row = 3\nleft_x = 2\nleft_width = 20\n"
           "screen = \"menu.txt\"\n[[menu.left]]\nkind = \"article\"\nfile = \"a.txt\"\n";
  }
  const fs::path& Dir() const { return folder_->Path(); }
  std::unique_ptr<testsupport::TempFolder> folder_;
};

TEST_F(CommandLine, AnswersHelpVersionAndEveryMistakeTheGnuWay) {
  // Several rows settle which answer wins. Help is given although no-such.zeb is missing, and a
  // file that is not an issue is reported before a missing script. A value must be joined with
  // "=", so "--video window" counts as a missing value. In the escape rows the argument holds the
  // raw bytes 1B and 07, while the expected text holds a backslash, an x and two digits.
  const Case cases[] = {
      {"zebrolux-engine", {"--help"}, 0, "Usage: zebrolux-engine [OPTION]... ISSUE", ""},
      {"zebrolux-engine", {"-h"}, 0, "--video=window|terminal|none", ""},
      {"zebrolux-engine", {"--version"}, 0, "zebrolux-engine (Zebrolux platform) ", ""},
      {"zebrolux-engine", {"-V"}, 0, "zebrolux-engine (Zebrolux platform) ", ""},
      {"zebrolux-engine", {"--help", "no-such.zeb"}, 0, "Usage: zebrolux-engine", ""},
      {"zebrolux-engine", {}, 2, "", "zebrolux-engine: no ISSUE named", true},
      {"zebrolux-engine", {"--video=none"}, 2, "", "zebrolux-engine: no ISSUE named", true},
      {"zebrolux-engine", {"no-such.zeb"}, 2, "", "zebrolux-engine: no-such.zeb: No such file or directory"},
      {"zebrolux-engine", {"empty folder"}, 2, "", "zebrolux-engine: empty folder: is a folder, not an issue"},
      {"zebrolux-engine", {"notes.txt"}, 2, "", "zebrolux-engine: notes.txt: is not a Zebrolux issue"},
      {"zebrolux-engine", {"cut.zeb"}, 2, "", "zebrolux-engine: cut.zeb: is damaged or cut short"},
      {"zebrolux-engine", {"engine"}, 2, "", "zebrolux-engine: engine: is the engine alone, with no issue"},
      {"zebrolux-engine", {"builder"}, 2, "", "zebrolux-engine: builder: is not a Zebrolux issue"},
      {"zebrolux-engine", {"--video", "window", "notes.txt"}, 2, "", "zebrolux-engine: --video: needs a value", true},
      {"zebrolux-engine", {"--video=tv", "notes.txt"}, 2, "", "zebrolux-engine: --video: bad value 'tv'", true},
      {"zebrolux-engine", {"--bogus"}, 2, "", "zebrolux-engine: --bogus: unknown option", true},
      {"zebrolux-engine", {"--fullscreen=yes"}, 2, "", "zebrolux-engine: --fullscreen: takes no value", true},
      {"zebrolux-engine",
       {"--video=none", "\x1b]0;owned\x07.zeb"},
       2,
       "",
       "zebrolux-engine: \\x1b]0;owned\\x07.zeb: No such"},
      {"zebrolux-engine",
       {"--video=none", "--script=no-such.scn", "notes.txt"},
       2,
       "",
       "zebrolux-engine: notes.txt: is not"},
      {"ZEB-29", {"--help"}, 0, "Usage: ZEB-29 [OPTION]... [PARAMETER]", ""},
      {"ZEB-29", {"-V"}, 0, "ZEB-29 (Zebrolux platform) ", ""},
      {"ZEB-29", {"--speed=slow"}, 2, "", "ZEB-29: --speed: bad value 'slow'", true},
      {"ZEB-29", {"--video=none", "--script=empty folder"}, 2, "", "ZEB-29: --script: empty folder: is a folder", true},
      {"tools/zeb-build", {"--help"}, 0, "Usage: zeb-build [OPTION]... MANIFEST", ""},
      {"tools/zeb-build", {"-h"}, 0, "-o, --output FILE", ""},
      {"tools/zeb-build", {"--version"}, 0, "zeb-build (Zebrolux) ", ""},
      {"tools/zeb-build", {"-V"}, 0, "zeb-build (Zebrolux) ", ""},
      {"tools/zeb-build", {}, 2, "", "zeb-build: no MANIFEST named", true},
      {"tools/zeb-build", {"--bogus", "small"}, 2, "", "zeb-build: --bogus: unknown option", true},
      {"tools/zeb-build", {"--check", "--output"}, 2, "", "zeb-build: --output: needs a value", true},
      {"tools/zeb-build", {"--check=1", "small"}, 2, "", "zeb-build: --check: takes no value", true},
      {"tools/zeb-build", {"small"}, 2, "", "zeb-build: --output: FILE is needed", true},
      {"tools/zeb-build", {"--check", "no-such.toml"}, 2, "", "zeb-build: no-such.toml: No such file or directory"},
      {"tools/zeb-build",
       {"--check", "empty folder"},
       2,
       "",
       "zeb-build: empty folder: is a folder with no issue.toml"},
      {"tools/zeb-build", {"--check", "a", "b"}, 2, "", "zeb-build: one manifest at a time", true},
      {"tools/zeb-build", {"--check", "\x1b]0;owned\x07.toml"}, 2, "", "zeb-build: \\x1b]0;owned\\x07.toml: No such"},
      // A folder means its issue.toml, and the engine beside the builder is found without --engine.
      {"tools/zeb-build", {"--check", "small"}, 0, "", ""},
      {"tools/zeb-build", {"--output=SMALL", "small"}, 0, "", "zeb-build: wrote SMALL ("},
  };
  for (const Case& c : cases) {
    std::string line = c.program;
    // Brackets show where each argument ends, so "empty folder" reads as one argument in the trace
    // and not two.
    for (const auto& a : c.args) line += " [" + a + "]";
    SCOPED_TRACE(line);
    testsupport::ChildOptions options;
    options.directory = Dir();
    options.environment = testsupport::EnvironmentWith({"DISPLAY", "WAYLAND_DISPLAY"});
    testsupport::ChildRun run = testsupport::RunChild(kBuild / c.program, c.args, std::chrono::seconds(60), options);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (!c.out_has.empty()) {
      EXPECT_NE(run.out.find(c.out_has), std::string::npos) << run.out;
    }
    if (!c.err_has.empty()) {
      EXPECT_NE(run.err.find(c.err_has), std::string::npos) << run.err;
    }
    // Checked on every row, not just those that pass an escape in, and on both streams together.
    EXPECT_EQ((run.out + run.err).find('\x1b'), std::string::npos) << "an escape reached the terminal";
    // The row that builds SMALL is the exception: it succeeds and still reports what it wrote on
    // stderr.
    if (c.status == 0 && c.err_has.empty()) {
      EXPECT_EQ(run.err, "");
    }
    // The rules on the shape of messages below apply to failures alone.
    if (c.status == 0) continue;
    // Messages carry the bare program name, so "tools/zeb-build" must be reported as "zeb-build".
    const std::string name = fs::path(c.program).filename().string();
    std::vector<std::string> lines = Lines(run.err);
    // Has to stop the test here, because lines.back() below is undefined on an empty vector.
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines) {
      if (l != "Try '" + name + " --help' for more information.") {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        EXPECT_EQ(l.rfind(name + ": ", 0), 0u) << "a line without the program's one prefix: " << l;
      }
    }
    // Compares two booleans, so it works both ways: a usage mistake must end with the hint, and a
    // failure such as a missing file must not.
    EXPECT_EQ(lines.back() == "Try '" + name + " --help' for more information.", c.try_help) << run.err;
  }
}

}  // namespace
