// The same sources give the same issue, byte for byte: the sample issue built again from a copy of its
// sources in another folder, once with this build's content tools and once with tools built in a second
// tree of another build type (and without the sanitizers, when this build has them), must equal the issue
// CMake built. The second tree builds only the tools that need no program library (the program item, the
// sounds, the modules), so the test takes seconds; the pictures, the artwork and the builder run from
// this build in both folders.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ChildRun;

const fs::path kSource = ZEB_SOURCE_DIR, kBuild = ZEB_BINARY_DIR;

std::string CacheValue(const std::string& key) {
  std::string cache = testsupport::ReadWholeFile(kBuild / "CMakeCache.txt");
  for (size_t at = 0; (at = cache.find(key + ":", at)) != std::string::npos; ++at) {
    if (at != 0 && cache[at - 1] != '\n') continue;
    size_t eq = cache.find('=', at), end = cache.find('\n', at);
    return cache.substr(eq + 1, end - eq - 1);
  }
  return {};
}

std::string Shown(const ChildRun& run) { return "status " + std::to_string(run.status) + "\n" + run.out + run.err; }

ChildRun RunTool(const fs::path& program, const std::vector<std::string>& args, int seconds) {
  return testsupport::RunChild(program, args, std::chrono::seconds(seconds));
}

// The issue from a copy of the sources under `root`, drawn, synthesised and assembled by the tools found
// in the given folders.
fs::path BuildSample(const fs::path& root, const fs::path& sounds_tools, const fs::path& demo_folder) {
  fs::path src = root / "sources" / "ZEB-29", made = root / "made";
  fs::create_directories(src.parent_path());
  fs::copy(kSource / "content" / "ZEB-29", src, fs::copy_options::recursive);
  const fs::path pictures = made / "pictures", sounds = made / "sounds", modules = made / "modules";
  ChildRun run = RunTool(kBuild / "tools/zeb-pictures/zeb-pictures", {pictures.string()}, 120);
  EXPECT_EQ(run.status, 0) << Shown(run);
  run = RunTool(kBuild / "tools/zeb-artwork/zeb-artwork", {(src / "artwork.toml").string(), pictures.string()}, 120);
  EXPECT_EQ(run.status, 0) << Shown(run);
  run = RunTool(sounds_tools / "zeb-sounds/zeb-sounds", {sounds.string()}, 120);
  EXPECT_EQ(run.status, 0) << Shown(run);
  run = RunTool(
      sounds_tools / "zeb-modules/zeb-modules",
      {modules.string(), (src / "tunes/zebra-pulse.modtext").string(), (src / "tunes/neon-tide.modtext").string()},
      120);
  EXPECT_EQ(run.status, 0) << Shown(run);
  fs::path issue = root / "ZEB-29";
  run = RunTool(ZEB_BUILD_EXE,
                {"--search", pictures.string(), "--search", sounds.string(), "--search", modules.string(), "--search",
                 demo_folder.string(), "--engine", (kBuild / "zebrolux-engine").string(), "--output", issue.string(),
                 (src / "issue.toml").string()},
                120);
  EXPECT_EQ(run.status, 0) << Shown(run);
  return issue;
}

TEST(Reproducible, TheSampleIssueIsTheSameFromAnotherFolderAndAnotherBuildType) {
  const std::string type = CacheValue("CMAKE_BUILD_TYPE");
  const std::string other = type == "Release" ? "RelWithDebInfo" : "Release";
  testsupport::TempFolder scratch("zeb-reproducible");
  const fs::path tree = scratch / "other-build";
  unsigned jobs = std::max(2u, std::thread::hardware_concurrency() / 4);
  ChildRun configure = RunTool(
      "cmake",
      {"-S", kSource.string(), "-B", tree.string(), "-G", CacheValue("CMAKE_GENERATOR"), "-DCMAKE_BUILD_TYPE=" + other,
       "-DZEB_SANITIZE=OFF", "-DCMAKE_C_COMPILER=" + CacheValue("CMAKE_C_COMPILER"),
       "-DCMAKE_CXX_COMPILER=" + CacheValue("CMAKE_CXX_COMPILER")},
      120);
  ASSERT_EQ(configure.status, 0) << Shown(configure);
  ChildRun build = RunTool("cmake",
                           {"--build", tree.string(), "-j", std::to_string(jobs), "--target", "zeb-demo-program",
                            "zeb-sounds", "zeb-modules"},
                           180);
  ASSERT_EQ(build.status, 0) << Shown(build);

  // Deeper in the folder tree too, so that no length or name of the folder can hide in the bytes.
  fs::path mine = BuildSample(scratch / "a", kBuild / "tools", kBuild / "tools/zeb-demo-program");
  fs::path theirs = BuildSample(scratch / "b" / "elsewhere", tree / "tools", tree / "tools/zeb-demo-program");
  std::string expected = testsupport::ReadWholeFile(kBuild / "ZEB-29");
  ASSERT_GT(expected.size(), 100000u);
  EXPECT_TRUE(testsupport::ReadWholeFile(mine) == expected) << "this build's tools in another folder";
  EXPECT_TRUE(testsupport::ReadWholeFile(theirs) == expected) << "tools of a " << other << " build";
}

}  // namespace
