// The Debian package that scripts/package builds: it holds every file `cmake --install` installs, its
// dependencies were found from its binaries, and what it unpacks works: the sample issue runs and the
// builder makes an issue on the packaged engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "installed.h"

namespace installtest {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> PackageFile() {
  if (const char* given = std::getenv("ZEB_PACKAGE"); given && *given) return fs::path(given);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(ZEB_BINARY_DIR) / "packages", ec))
    if (entry.path().extension() == ".deb") return entry.path();
  return std::nullopt;
}

class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    auto found = PackageFile();
    if (!found) GTEST_SKIP() << "no package built in this tree: scripts/package builds one and runs these tests";
    deb_ = *found;
  }
  fs::path deb_;
};

std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

TEST_F(Package, HoldsEveryInstalledFileUnderUsr) {
  ScratchDir prefix("zeb-package-prefix");
  std::string error;
  ASSERT_TRUE(InstallInto(prefix.Path(), error)) << error;
  Ran listing = RunProgram({"dpkg-deb", "--contents", deb_.string()}, ZEB_BINARY_DIR);
  ASSERT_EQ(listing.status, 0) << listing.err;
  std::set<std::string> packaged;
  std::istringstream lines(listing.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == 'd') continue;
    std::string path = line.substr(line.rfind(" ./") + 3);
    ASSERT_EQ(path.rfind("usr/", 0), 0u) << "outside /usr: " << path;
    packaged.insert(path.substr(4));
  }
  EXPECT_EQ(packaged, FilesUnder(prefix.Path()));
}

TEST_F(Package, DependsOnWhatItsBinariesNeed) {
  Ran fields = RunProgram({"dpkg-deb", "--field", deb_.string(), "Depends", "Recommends"}, ZEB_BINARY_DIR);
  ASSERT_EQ(fields.status, 0) << fields.err;
  EXPECT_NE(fields.out.find("libc6 (>= "), std::string::npos) << fields.out;
  // The desktop entry opens issues in the window, which needs SDL.
  EXPECT_NE(fields.out.find("libsdl2-2.0-0"), fields.out.find("Recommends:")) << fields.out;
  EXPECT_NE(fields.out.find("libsdl2-2.0-0"), std::string::npos) << fields.out;
}

TEST_F(Package, WhatItUnpacksRunsAndBuilds) {
  ScratchDir unpacked("zeb-package-unpacked");
  Ran x = RunProgram({"dpkg-deb", "--extract", deb_.string(), unpacked.Path().string()}, ZEB_BINARY_DIR);
  ASSERT_EQ(x.status, 0) << x.err;
  const fs::path usr = unpacked / "usr";

  Ran sections = RunProgram({"readelf", "--section-headers", (usr / "bin/zebrolux-engine").string()}, ZEB_BINARY_DIR);
  EXPECT_EQ(sections.out.find(".debug"), std::string::npos) << "the packaged engine carries debug information";

  ScratchDir run("zeb-package-run");
  WriteWholeFile(run / "tour.scn", "until text \"Press F1 for Options\" within 60s\ndump menu.txt\n");
  Ran sample = RunProgram(
      {(usr / "lib/zebrolux/issues/ZEB-29").string(), "/nointro", "--video=none", "--script=tour.scn"}, run.Path());
  ASSERT_EQ(sample.status, 0) << sample.err;
  EXPECT_NE(ReadWholeFile(run / "menu.txt").find("Press F1 for Options"), std::string::npos);

  WriteSmallIssue(run.Path());
  Ran built = RunProgram({(usr / "bin/zeb-build").string(), "--engine", (usr / "bin/zebrolux-engine").string(),
                          "--output", "SMALL", "issue.toml"},
                         run.Path());
  ASSERT_EQ(built.status, 0) << built.err;
  WriteWholeFile(run / "read.scn", SmallIssueScenario("screen.txt"));
  Ran small = RunProgram({(run / "SMALL").string(), "--video=none", "--script=read.scn"}, run.Path());
  ASSERT_EQ(small.status, 0) << small.err;
  EXPECT_NE(ReadWholeFile(run / "screen.txt").find(kSmallIssueArticleLine), std::string::npos);
}

// What the package installs must work on a machine that never saw this build: no file names the folders
// it was built in, and zeb-build --web finds the packaged web engine by itself.
TEST_F(Package, NamesNoFolderOfTheBuildAndBuildsAWebFolderByItself) {
  ScratchDir unpacked("zeb-package-unpacked");
  Ran x = RunProgram({"dpkg-deb", "--extract", deb_.string(), unpacked.Path().string()}, ZEB_BINARY_DIR);
  ASSERT_EQ(x.status, 0) << x.err;
  const std::string built_in[] = {fs::canonical(ZEB_BINARY_DIR).string(), fs::canonical(ZEB_SOURCE_DIR).string()};
  for (const auto& entry : fs::recursive_directory_iterator(unpacked.Path())) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = ReadWholeFile(entry.path());
    for (const std::string& folder : built_in)
      EXPECT_EQ(bytes.find(folder), std::string::npos)
          << fs::relative(entry.path(), unpacked.Path()) << " names " << folder;
  }

  const fs::path usr = unpacked / "usr";
  ASSERT_TRUE(fs::is_regular_file(usr / "share/zebrolux/web/zebrolux.wasm")) << "the web engine is not packaged";
  ScratchDir run("zeb-package-web");
  WriteSmallIssue(run.Path());
  Ran web = RunProgram({(usr / "bin/zeb-build").string(), "--web", "site", "."}, run.Path());
  ASSERT_EQ(web.status, 0) << web.err;
  for (const char* file : {"index.html", "zebrolux.js", "zebrolux.wasm"})
    EXPECT_TRUE(fs::is_regular_file(run / "site" / file)) << file;
}

}  // namespace
}  // namespace installtest
