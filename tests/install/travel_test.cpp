// An issue travels as one file: it needs nothing at load time but the C library, carries no debug
// information, keeps its engine part small, and runs in a root that holds only the C library and the
// loader, saying in one line that it has no window there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "program/bank/issue_layout.h"
#include "installed.h"

namespace installtest {
namespace {

namespace fs = std::filesystem;

const fs::path kIssue = fs::path(ZEB_BINARY_DIR) / "ZEB-29";
constexpr uint64_t kEngineSizeGoal = 1'500'000;  // bytes an issue may carry beyond its bank

// The libraries ldd names: the name each is asked for, and where it was found ("" for the kernel's own).
std::vector<std::pair<std::string, std::string>> LibrariesOf(const fs::path& program) {
  Ran ldd = RunProgram({"ldd", program.string()}, ZEB_BINARY_DIR);
  EXPECT_EQ(ldd.status, 0) << ldd.err;
  std::vector<std::pair<std::string, std::string>> found;
  std::istringstream lines(ldd.out);
  std::string line;
  const std::regex mapped(R"(^\s*(\S+) => (\S+) \()"), direct(R"(^\s*(/\S+) \()"), virt(R"(^\s*(\S+) \()");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_search(line, m, mapped)) found.emplace_back(m[1], m[2]);
    else if (std::regex_search(line, m, direct)) found.emplace_back(fs::path(m[1].str()).filename(), m[1]);
    else if (std::regex_search(line, m, virt)) found.emplace_back(m[1], "");
    else ADD_FAILURE() << "ldd line not understood: " << line;
  }
  return found;
}

// A sanitized build links the sanitizers' run-time libraries and is several times larger: what travels to
// readers is the release build, which the plain suite checks.
#ifdef ZEB_SANITIZED
#define SKIP_IF_SANITIZED() GTEST_SKIP() << "a sanitized build is not an issue that travels"
#else
#define SKIP_IF_SANITIZED() (void)0
#endif

TEST(TravellingIssue, NeedsOnlyTheCLibraryTheMathsLibraryAndTheLoader) {
  SKIP_IF_SANITIZED();
  const std::set<std::string> allowed{"linux-vdso.so.1", "libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2"};
  auto libraries = LibrariesOf(kIssue);
  ASSERT_FALSE(libraries.empty());
  std::set<std::string> names;
  for (const auto& [name, path] : libraries) names.insert(name);
  for (const auto& name : names) EXPECT_TRUE(allowed.count(name)) << "ZEB-29 needs " << name;
  EXPECT_TRUE(names.count("libc.so.6"));
}

uint64_t Little(const std::string& bytes, size_t at, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
  return v;
}

TEST(TravellingIssue, CarriesNoDebugInformationAndKeepsTheSizeGoal) {
  SKIP_IF_SANITIZED();
  Ran sections = RunProgram({"readelf", "--section-headers", "--wide", kIssue.string()}, ZEB_BINARY_DIR);
  ASSERT_EQ(sections.status, 0) << sections.err;
  ASSERT_NE(sections.out.find(".text"), std::string::npos) << sections.out;
  EXPECT_EQ(sections.out.find(".debug"), std::string::npos) << sections.out;
  EXPECT_EQ(sections.out.find(".symtab"), std::string::npos) << sections.out;

  // The engine part ends with its section table; the bank follows right behind it.
  std::string issue = ReadWholeFile(kIssue);
  ASSERT_GT(issue.size(), 64u);
  uint64_t engine_end = Little(issue, 0x28, 8) + Little(issue, 0x3C, 2) * Little(issue, 0x3A, 2);
  ASSERT_LT(engine_end, issue.size());
  EXPECT_EQ(issue.compare(engine_end, bank::kBankSignatureSize, bank::kBankSignature), 0)
      << "the bank does not begin where the engine image ends";
  EXPECT_LE(engine_end, kEngineSizeGoal) << "the engine part of an issue is " << engine_end << " bytes";
}

// Where a system tool is, for a child whose PATH is the root's.
std::string Tool(const std::string& name) {
  for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"})
    if (fs::exists(dir + name)) return dir + name;
  return name;
}

// Runs `argv` with `root` as its root directory: directly when this process may, else in a user
// namespace of its own; nullopt when neither is permitted.
std::optional<Ran> RunInRoot(const fs::path& root, const std::vector<std::string>& argv, std::string& why_not) {
  std::vector<std::string> env{"DISPLAY=:0", "PATH=/"};
  std::vector<std::vector<std::string>> ways;
  if (geteuid() == 0) ways.push_back({Tool("chroot"), root.string()});
  ways.push_back({Tool("unshare"), "--map-root-user", Tool("chroot"), root.string()});
  for (auto& way : ways) {
    way.insert(way.end(), argv.begin(), argv.end());
    Ran ran = RunProgram(way, root, 120, &env);
    bool refused = ran.status == 125 || ran.status == 126 || ran.status == 127 ||
                   ran.err.find("Operation not permitted") != std::string::npos;
    if (!refused) return ran;
    why_not += way[0] + ": " + ran.err;
  }
  return std::nullopt;
}

TEST(TravellingIssue, RunsHeadlessInARootWithOnlyTheCLibraryAndSaysItHasNoWindow) {
  SKIP_IF_SANITIZED();
  ScratchDir root("zeb-install-root");
  for (const auto& [name, path] : LibrariesOf(kIssue)) {
    if (path.empty()) continue;
    fs::path inside = root.Path() / fs::path(path).relative_path();
    fs::create_directories(inside.parent_path());
    fs::copy_file(path, inside);  // follows the link: the root holds the libraries themselves
  }
  fs::copy_file(kIssue, root / "ZEB-29");
  WriteWholeFile(root / "tour.scn",
                 "until text \"Press F1 for Options\" within 60s\nkey A Enter\n"
                 "until text \"CODING: FIXED POINT ARITHMETIC\" within 10s\ndump screen.txt\n");

  // A display is named, so the issue tries its window first, as on a desktop without SDL.
  std::string why_not;
  auto ran = RunInRoot(root.Path(), {"/ZEB-29", "/nointro", "--script=/tour.scn"}, why_not);
  if (!ran) GTEST_SKIP() << "cannot make a root directory here (no chroot permitted): " << why_not;
  ASSERT_EQ(ran->status, 0) << ran->err;
  EXPECT_NE(ReadWholeFile(root / "screen.txt").find("CODING: FIXED POINT ARITHMETIC"), std::string::npos);
  EXPECT_EQ(std::count(ran->err.begin(), ran->err.end(), '\n'), 1) << ran->err;
  EXPECT_NE(ran->err.find("SDL2 is not installed"), std::string::npos) << ran->err;
}

}  // namespace
}  // namespace installtest
