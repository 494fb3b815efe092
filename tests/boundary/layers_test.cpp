// The house has floors: every folder stands on a floor of the table below, and an include may only reach
// a folder on a lower floor (or stay in its own folder). An include that runs up or sideways is how loops
// between folders start, so the suite names its file and line instead of leaving it to a review.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// Lowest floor first. Folders on one floor are rooms side by side: they may not include each other.
const std::vector<std::vector<std::string>> kFloors = {
    {"pc/host"},
    {"pc/core"},
    {"pc/chips"},
    {"pc/firmware"},
    {"pc/runtime"},
    {"pc"},  // the board: the device list that puts the machine together
    {"program/common"},
    {"program/display"},
    {"program/bank"},
    {"program/services"},
    {"program/sound", "program/pictures", "program/quiz", "program/forms", "program/export"},
    {"program/options"},
    {"program/viewer", "program/effects", "program/game"},
    {"program/browser"},
    {"program/shell"},
    {"frontends"},
    {"tools/zeb-build"},  // the builder's importers, which the drawing tools may use for the engine's forms
    {"tools/zeb-artwork", "tools/zeb-demo-program", "tools/zeb-modules", "tools/zeb-pictures", "tools/zeb-sounds"},
};

const std::vector<std::string> kCheckedRoots = {"pc", "program", "frontends", "tools"};

struct Room {
  std::string folder;
  int floor = -1;
};

// The room a path (relative to the source root) lies in: the longest folder of the table it starts with.
Room RoomOf(const std::string& path) {
  Room best;
  for (size_t floor = 0; floor < kFloors.size(); ++floor)
    for (const auto& folder : kFloors[floor])
      if (path.compare(0, folder.size() + 1, folder + "/") == 0 && folder.size() > best.folder.size())
        best = {folder, int(floor)};
  return best;
}

struct Violation {
  std::string file;
  int line;
  std::string what;
};

// Every quoted include of the source text that leaves its room for one on the same or a higher floor.
std::vector<Violation> CheckFile(const std::string& path, const std::string& text) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<Violation> found;
  Room from = RoomOf(path);
  std::istringstream lines(text);
  std::string line;
  for (int n = 1; std::getline(lines, line); ++n) {
    std::smatch m;
    if (!std::regex_search(line, m, kInclude)) continue;
    Room to = RoomOf(m[1].str());
    if (to.floor < 0 || to.folder == from.folder) continue;
    if (from.floor < 0) found.push_back({path, n, "the folder stands on no floor of the table"});
    else if (to.floor > from.floor)
      found.push_back({path, n, "includes " + m[1].str() + ", a floor up (" + to.folder + ")"});
    else if (to.floor == from.floor)
      found.push_back({path, n, "includes " + m[1].str() + ", a room beside it on its floor (" + to.folder + ")"});
  }
  return found;
}

std::string Describe(const std::vector<Violation>& found) {
  std::string s;
  for (const auto& v : found) s += v.file + ":" + std::to_string(v.line) + ": " + v.what + "\n";
  return s;
}

}  // namespace

TEST(Layers, EveryIncludeRunsDown) {
  std::vector<Violation> found;
  int files = 0;
  fs::path root(ZEB_SOURCE_DIR);
  for (const auto& top : kCheckedRoots) {
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      std::string relative = fs::relative(entry.path(), root).generic_string();
      auto more = CheckFile(relative, testsupport::ReadWholeFile(entry.path()));
      found.insert(found.end(), more.begin(), more.end());
      ++files;
    }
  }
  EXPECT_GT(files, 300);
  EXPECT_TRUE(found.empty()) << Describe(found);
}

TEST(Layers, EveryFolderStandsOnAFloor) {
  std::vector<std::string> homeless;
  fs::path root(ZEB_SOURCE_DIR);
  for (const auto& top : kCheckedRoots)
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      std::string relative = fs::relative(entry.path(), root).generic_string();
      if (RoomOf(relative).floor < 0) homeless.push_back(relative);
    }
  EXPECT_TRUE(homeless.empty()) << homeless.front();
}

// The check itself must catch what it is meant to, or a clean run proves nothing.
TEST(Layers, CatchesUpwardAndSidewaysIncludes) {
  struct Case {
    const char* file;
    const char* text;
    size_t violations;
    int line;  // of the first violation
  };
  const Case cases[] = {
      {"program/bank/x.cpp", "#include \"program/shell/shell.h\"\n", 1, 1},   // up
      {"program/bank/x.cpp", "#include \"program/common/state.h\"\n", 0, 0},  // down
      {"program/bank/x.cpp", "#include \"program/bank/bank.h\"\n", 0, 0},     // its own room
      {"program/sound/x.cpp", "  #include \"program/quiz/quiz.h\"\n", 1, 1},  // beside it
      {"pc/chips/vga/x.cpp", "#include \"pc/firmware/dos/dos.h\"\n", 1, 1},   // up inside pc/
      {"pc/core/x.cpp", "#include <vector>\n#include \"pc/host/host.h\"\n", 0, 0},
      {"program/shell/x.cpp", "// #include \"frontends/engine.h\" in prose\n", 0, 0},
      {"program/display/x.cpp", "int a;\n#include \"program/viewer/viewer.h\"\n", 1, 2},
  };
  for (const auto& c : cases) {
    auto found = CheckFile(c.file, c.text);
    ASSERT_EQ(found.size(), c.violations) << c.file << ": " << c.text;
    if (!found.empty()) {
      EXPECT_EQ(found[0].line, c.line) << c.text;
    }
  }
}
