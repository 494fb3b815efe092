// What a reader and an editor get from `cmake --install`: the installed sample issue shows what the build
// tree's shows, the installed builder makes an issue that runs, the manual pages list the options
// `--help` lists, and the desktop entry opens an issue with an installed program.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "installed.h"
#include "support/png_image.h"
#include "support/process.h"

namespace installtest {
namespace {

namespace fs = std::filesystem;

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = std::make_unique<ScratchDir>("zeb-install-prefix");
    ASSERT_TRUE(InstallInto(prefix_->Path(), install_error_)) << install_error_;
  }
  static void TearDownTestSuite() { prefix_.reset(); }
  void SetUp() override { ASSERT_TRUE(install_error_.empty()) << install_error_; }

  static fs::path Prefix(const std::string& relative) { return prefix_->Path() / relative; }

  static inline std::unique_ptr<ScratchDir> prefix_;
  static inline std::string install_error_;
};

TEST_F(Installed, TheSampleIssueShowsWhatTheBuildTreeShows) {
  const std::string scenario =
      "until text \"Press F1 for Options\" within 60s\nwait 1s\nscreenshot menu.png\n"
      "key A Enter\nuntil text \"CODING: FIXED POINT ARITHMETIC\" within 10s\nwait 3s\nscreenshot article.png\n";
  std::string shots[2][2];
  const fs::path issues[2] = {fs::path(ZEB_BINARY_DIR) / "ZEB-29", Prefix("lib/zebrolux/issues/ZEB-29")};
  for (int i = 0; i < 2; ++i) {
    ScratchDir run("zeb-install-sample");
    WriteWholeFile(run / "tour.scn", scenario);
    Ran ran = RunProgram({issues[i].string(), "/nointro", "--video=none", "--script=tour.scn"}, run.Path());
    ASSERT_EQ(ran.status, 0) << issues[i] << "\n" << ran.err;
    shots[i][0] = ReadWholeFile(run / "menu.png");
    shots[i][1] = ReadWholeFile(run / "article.png");
    ASSERT_FALSE(shots[i][0].empty() || shots[i][1].empty()) << issues[i] << " wrote no screenshots";
  }
  EXPECT_TRUE(shots[0][0] == shots[1][0]) << "the installed issue's menu differs from the build tree's";
  EXPECT_TRUE(shots[0][1] == shots[1][1]) << "the installed issue's article differs from the build tree's";
  EXPECT_FALSE(shots[1][0] == shots[1][1]) << "the two screenshots show the same screen";
}

TEST_F(Installed, TheEngineReadsAnIssueFileAsDataExactlyAsTheIssueRunsItself) {
  // The cube scene shows the artwork the issue carries beside its table; the menu its data bank.
  const std::string scenario =
      "wait 18s\nscreenshot intro.png\nkey Esc\nwait 4s\nkey Esc\nwait 2s\nkey Esc\nuntil text \"Press F1 for "
      "Options\" within 60s\n"
      "wait 1s\nscreenshot menu.png\n";
  const fs::path issue = Prefix("lib/zebrolux/issues/ZEB-29");
  const std::vector<std::string> commands[2] = {
      {issue.string(), "--video=none", "--script=tour.scn"},
      {Prefix("bin/zebrolux-engine").string(), "--video=none", "--script=tour.scn", issue.string()}};
  std::string shots[2][2];
  for (int i = 0; i < 2; ++i) {
    ScratchDir run("zeb-install-data");
    WriteWholeFile(run / "tour.scn", scenario);
    Ran ran = RunProgram(commands[i], run.Path());
    ASSERT_EQ(ran.status, 0) << commands[i][0] << "\n" << ran.err;
    shots[i][0] = ReadWholeFile(run / "intro.png");
    shots[i][1] = ReadWholeFile(run / "menu.png");
    ASSERT_FALSE(shots[i][0].empty() || shots[i][1].empty()) << commands[i][0] << " wrote no screenshots";
  }
  EXPECT_TRUE(shots[0][0] == shots[1][0]) << "the introduction read as data differs";
  EXPECT_TRUE(shots[0][1] == shots[1][1]) << "the menu read as data differs";
}

TEST_F(Installed, TheBuilderMakesAnIssueOnTheInstalledEngine) {
  ScratchDir folder("zeb-install-issue");
  WriteSmallIssue(folder.Path());
  Ran built = RunProgram({Prefix("bin/zeb-build").string(), "--engine", Prefix("bin/zebrolux-engine").string(),
                          "--output", "SMALL", "issue.toml"},
                         folder.Path());
  ASSERT_EQ(built.status, 0) << built.err;
  WriteWholeFile(folder / "read.scn", SmallIssueScenario("screen.txt"));
  Ran ran = RunProgram({(folder / "SMALL").string(), "--video=none", "--script=read.scn"}, folder.Path());
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ReadWholeFile(folder / "screen.txt").find(kSmallIssueArticleLine), std::string::npos);
}

std::string Gunzipped(const fs::path& file) {
  Ran ran = RunProgram({"gzip", "-dc", file.string()}, file.parent_path());
  EXPECT_EQ(ran.status, 0) << file << ": " << ran.err;
  return ran.out;
}

// The options a manual page's OPTIONS section gives, as `--name`.
std::set<std::string> ManualOptions(const std::string& roff) {
  std::set<std::string> options;
  std::istringstream lines(roff);
  std::string line;
  bool in_options = false, item_next = false;
  const std::regex option("--[a-z][a-z-]*");
  while (std::getline(lines, line)) {
    if (line.rfind(".SH", 0) == 0) in_options = line.find("OPTIONS") != std::string::npos;
    if (!in_options) continue;
    if (line == ".TP") {
      item_next = true;
      continue;
    }
    if (!item_next) continue;
    item_next = false;
    std::string plain =
        std::regex_replace(std::regex_replace(line, std::regex(R"(\\f[BIRP])"), ""), std::regex(R"(\\-)"), "-");
    for (std::sregex_iterator m(plain.begin(), plain.end(), option), end; m != end; ++m) options.insert(m->str());
  }
  return options;
}

// The options `--help` lists: its indented lines that begin with a dash. It does not list itself.
std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> options{"--help"};
  std::istringstream lines(help);
  std::string line;
  const std::regex item(R"(^\s+-)"), option("--[a-z][a-z-]*");
  while (std::getline(lines, line)) {
    if (!std::regex_search(line, item)) continue;
    std::string head = line.substr(0, line.find("  ", line.find_first_not_of(' ')));
    for (std::sregex_iterator m(head.begin(), head.end(), option), end; m != end; ++m) options.insert(m->str());
  }
  return options;
}

TEST_F(Installed, ManualPagesListTheOptionsHelpLists) {
  struct Case {
    std::string page, program;
  } cases[] = {
      {"share/man/man1/zebrolux-engine.1.gz", "bin/zebrolux-engine"},
      {"share/man/man1/zebrolux-engine.1.gz", "lib/zebrolux/issues/ZEB-29"},
      {"share/man/man1/zeb-build.1.gz", "bin/zeb-build"},
      {"share/man/man1/zeb-artwork.1.gz", "bin/zeb-artwork"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    Ran help = RunProgram({Prefix(c.program).string(), "--help"}, prefix_->Path());
    ASSERT_EQ(help.status, 0) << help.err;
    std::set<std::string> listed = HelpOptions(help.out);
    ASSERT_GE(listed.size(), 2u) << help.out;
    EXPECT_EQ(ManualOptions(Gunzipped(Prefix(c.page))), listed) << "the manual page and --help disagree";
  }
}

TEST_F(Installed, TheManifestPageNamesEveryTableOfTheFormat) {
  std::string page = Gunzipped(Prefix("share/man/man5/zebrolux-issue.5.gz"));
  std::string format = Gunzipped(Prefix("share/doc/zebrolux/issue-format.md.gz"));
  ASSERT_FALSE(page.empty() || format.empty());
  const std::regex heading(R"(^## `(\[+[a-z_.]+\]+)`)", std::regex::multiline);
  int tables = 0;
  for (std::sregex_iterator m(format.begin(), format.end(), heading), end; m != end; ++m, ++tables)
    EXPECT_NE(page.find((*m)[1].str()), std::string::npos) << (*m)[1].str() << " is not in zebrolux-issue(5)";
  EXPECT_GE(tables, 6);
}

TEST_F(Installed, TheDesktopEntryOpensAnIssueWithAnInstalledProgram) {
  std::string entry = ReadWholeFile(Prefix("share/applications/zebrolux.desktop"));
  std::smatch exec, icon, mime;
  ASSERT_TRUE(std::regex_search(entry, exec, std::regex(R"(\nExec=(\S+) %f\n)"))) << entry;
  EXPECT_TRUE(fs::is_regular_file(Prefix("bin/" + exec[1].str()))) << exec[1] << " is not installed";
  ASSERT_TRUE(std::regex_search(entry, icon, std::regex(R"(\nIcon=(\S+)\n)")));
  EXPECT_TRUE(fs::is_regular_file(Prefix("share/icons/hicolor/scalable/apps/" + icon[1].str() + ".svg")));
  ASSERT_TRUE(std::regex_search(entry, mime, std::regex(R"(\nMimeType=([^;\n]+);)")));
  EXPECT_NE(ReadWholeFile(Prefix("share/mime/packages/zebrolux.xml")).find("type=\"" + mime[1].str() + "\""),
            std::string::npos);
  // The taskbar puts the window under this entry by the class the window gives.
  EXPECT_NE(entry.find("\nStartupWMClass=zebrolux\n"), std::string::npos) << entry;
  Ran valid =
      RunProgram({"desktop-file-validate", Prefix("share/applications/zebrolux.desktop").string()}, prefix_->Path());
  EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
  EXPECT_EQ(valid.out + valid.err, "");
}

// The desktop's type for a file, from the shared MIME database with the installed rules added.
class MimeTypes {
 public:
  MimeTypes(const fs::path& prefix) : home_("zeb-mime-home") {
    std::error_code ec;
    fs::create_directories(home_ / "mime/packages", ec);
    fs::copy_file(prefix / "share/mime/packages/zebrolux.xml", home_ / "mime/packages/zebrolux.xml", ec);
    Ran update = RunProgram({"update-mime-database", (home_ / "mime").string()}, home_.Path());
    EXPECT_EQ(update.status, 0) << update.err;
  }
  std::string Of(const fs::path& file) {
    std::vector<std::string> env =
        testsupport::EnvironmentWith({"XDG_DATA_HOME=" + home_.Path().string(), "XDG_DATA_DIRS=/usr/share"});
    Ran info =
        RunProgram({"gio", "info", "--attributes=standard::content-type", file.string()}, home_.Path(), 60, &env);
    std::smatch type;
    std::regex_search(info.out, type, std::regex(R"(standard::content-type: (\S+))"));
    return type.empty() ? "(none: " + info.err + ")" : type[1].str();
  }

 private:
  ScratchDir home_;
};

TEST_F(Installed, TheDesktopTypesAnIssueByItsContentNotByItsName) {
  MimeTypes mime(prefix_->Path());
  ScratchDir files("zeb-mime-files");
  const fs::path issue = Prefix("lib/zebrolux/issues/ZEB-29");
  fs::copy_file(issue, files / "MYISSUE");
  fs::copy_file(issue, files / "zeb-30-from-a-friend");
  fs::copy_file(Prefix("bin/zeb-build"), files / "ZEB-BUILD");
  WriteWholeFile(files / "ZEB-31.txt", "notes about the next issue\n");
  const std::string kIssue = "application/x-zebrolux-issue";
  EXPECT_EQ(mime.Of(issue), kIssue);
  EXPECT_EQ(mime.Of(files / "MYISSUE"), kIssue);
  EXPECT_EQ(mime.Of(files / "zeb-30-from-a-friend"), kIssue);
  EXPECT_NE(mime.Of(Prefix("bin/zeb-build")), kIssue);
  EXPECT_NE(mime.Of(files / "ZEB-BUILD"), kIssue) << "a name like an issue's makes no issue";
  EXPECT_NE(mime.Of(Prefix("bin/zebrolux-engine")), kIssue) << "the bare engine is not an issue";
  EXPECT_EQ(mime.Of(files / "ZEB-31.txt"), "text/plain");
}

// An editor with only the package: a folder with no artwork of its own and no --engine builds an issue
// whose introduction is not a black screen, and the example folder under the documentation builds too.
TEST_F(Installed, TheInstalledBuilderFindsItsEngineAndGivesArtworkToAnIssueWithout) {
  ScratchDir folder("zeb-install-kit");
  WriteSmallIssue(folder.Path());
  Ran built = RunProgram({Prefix("bin/zeb-build").string(), "--output=SMALL", "."}, folder.Path());
  ASSERT_EQ(built.status, 0) << built.err;
  WriteWholeFile(folder / "intro.scn",
                 "wait 3s\nscreenshot a.png\nwait 3s\nscreenshot b.png\nwait 3s\nscreenshot c.png\n");
  Ran ran = RunProgram({(folder / "SMALL").string(), "--video=none", "--script=intro.scn"}, folder.Path());
  ASSERT_EQ(ran.status, 0) << ran.err;
  size_t lit = 0;
  for (const char* shot : {"a.png", "b.png", "c.png"}) {
    testsupport::Image image;
    ASSERT_TRUE(testsupport::ReadPng(folder / shot, image)) << shot;
    for (uint32_t p : image.pixels) lit += p != 0;
  }
  EXPECT_GT(lit, 1000u) << "the introduction is blank: the issue got no artwork";

  const fs::path example = Prefix("share/doc/zebrolux/examples/first-issue");
  ASSERT_TRUE(fs::is_regular_file(example / "issue.toml"));
  Ran first = RunProgram(
      {Prefix("bin/zeb-build").string(), "--strict", "--output", (folder / "FIRST").string(), example.string()},
      folder.Path());
  EXPECT_EQ(first.status, 0) << first.err;
}

TEST_F(Installed, ShellCompletionForTheThreeCommandsLoadsInBash) {
  for (const char* command : {"zebrolux-engine", "zeb-build", "zeb-artwork"}) {
    const fs::path script = Prefix(std::string("share/bash-completion/completions/") + command);
    Ran ran = RunProgram({"bash", "-c", "source \"$0\" && complete -p " + std::string(command), script.string()},
                         prefix_->Path());
    EXPECT_EQ(ran.status, 0) << command << ": " << ran.err;
    EXPECT_NE(ran.out.find(command), std::string::npos) << ran.out;
  }
}

}  // namespace
}  // namespace installtest
