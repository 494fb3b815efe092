// The program reaches the machine only through pc/, and pc/ knows nothing of the program: checked over
// the sources themselves, so a stray include or host call fails the suite rather than waiting for review.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kProgramDirs = {"program"};

using testsupport::ReadWholeFile;

// Comments and string literals removed, so prose and messages can name anything.
std::string CodeOnly(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      out += '\n';
    } else if (text.compare(i, 2, "/*") == 0) {
      size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 1;
    } else if (text[i] == '"' || text[i] == '\'') {
      char quote = text[i];
      out += quote;
      for (++i; i < text.size() && text[i] != quote; ++i)
        if (text[i] == '\\') ++i;
      out += quote;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<fs::path> Sources(const std::string& dir) {
  std::vector<fs::path> files;
  fs::path root = fs::path(ZEB_SOURCE_DIR) / dir;
  EXPECT_TRUE(fs::is_directory(root)) << root << " is gone: the check would pass on nothing";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    auto ext = entry.path().extension();
    if (ext == ".cpp" || ext == ".h") files.push_back(entry.path());
  }
  return files;
}

struct Finding {
  std::string file;
  int line;
  std::string text;
};

std::vector<Finding> Scan(const std::vector<std::string>& dirs, const std::regex& forbidden, bool code_only) {
  std::vector<Finding> found;
  for (const auto& dir : dirs) {
    for (const auto& path : Sources(dir)) {
      std::string text = ReadWholeFile(path);
      if (code_only) text = CodeOnly(text);
      std::istringstream lines(text);
      std::string line;
      for (int n = 1; std::getline(lines, line); ++n)
        if (std::regex_search(line, forbidden)) found.push_back({path.string(), n, line});
    }
  }
  return found;
}

std::string Describe(const std::vector<Finding>& found) {
  std::string s;
  for (const auto& f : found) s += f.file + ":" + std::to_string(f.line) + ": " + f.text + "\n";
  return s;
}

const std::regex kHostInclude(
    R"(#\s*include\s*[<"](SDL|cstdio|stdio\.h|chrono|thread|unistd\.h|sys/|fcntl\.h|pthread\.h|spawn\.h|dirent\.h|time\.h|ctime|iostream|fstream|filesystem|signal\.h|csignal|frontends/))");
const std::regex kHostCall(
    R"((^|[^\w.>:]|std::)(getenv|fopen|printf|fprintf|puts|time|exit|system|popen|sleep|usleep)\s*\()");

}  // namespace

TEST(Boundary, ProgramIncludesNoHostHeader) {
  auto found = Scan(kProgramDirs, kHostInclude, false);
  EXPECT_TRUE(found.empty()) << Describe(found);
}

TEST(Boundary, ProgramCallsNoHostFunction) {
  auto found = Scan(kProgramDirs, kHostCall, true);
  EXPECT_TRUE(found.empty()) << Describe(found);
}

TEST(Boundary, MachineKnowsNothingOfTheProgram) {
  std::string dirs;
  for (const auto& d : kProgramDirs) dirs += (dirs.empty() ? "" : "|") + d;
  std::regex program_include("#\\s*include\\s*\"(" + dirs + ")/");
  auto found = Scan({"pc"}, program_include, false);
  EXPECT_TRUE(found.empty()) << Describe(found);
}

// The scanner itself must see what it is meant to see, or the checks above prove nothing.
TEST(Boundary, ScannerCatchesWhatItShould) {
  EXPECT_TRUE(std::regex_search("#include <SDL2/SDL.h>", kHostInclude));
  EXPECT_TRUE(std::regex_search("#include <cstdio>", kHostInclude));
  EXPECT_TRUE(std::regex_search("  x = getenv(\"HOME\");", kHostCall));
  EXPECT_TRUE(std::regex_search("std::exit(1);", kHostCall));
  EXPECT_TRUE(std::regex_search("  time(nullptr);", kHostCall));
  EXPECT_FALSE(std::regex_search("ShellExit();", kHostCall));
  EXPECT_FALSE(std::regex_search("ElapsedTime();", kHostCall));
  EXPECT_FALSE(std::regex_search("frame.time(0);", kHostCall));
  EXPECT_EQ(CodeOnly("a(); // exit(1)\n\"printf(\""), "a(); \n\"\"");
}
