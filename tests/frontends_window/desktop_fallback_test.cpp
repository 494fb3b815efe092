// Opened from the desktop where the window cannot come up (no SDL, a display that went away), with no
// terminal to fall back on: the run must not go on unseen. It stops at once and says why, unless it was
// asked for something that needs no screen (a script, a sound capture).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/files.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

TEST(DesktopFallback, WithNoWindowAndNoTerminalStopsAtOnceWithTheReasonUnlessThereIsAScript) {
  const fs::path program = fs::path(ZEB_BINARY_DIR) / "tests/programs/zeb-test-program";
  ASSERT_TRUE(fs::exists(program));
  testsupport::TempFolder folder("zeb-desktop-fallback");
  testsupport::WriteWholeFile(folder / "run.scn", "until text \"ZEBROLUX TEST PROGRAM\" within 30s\ndump screen.txt\n");
  testsupport::ChildOptions options;
  options.directory = folder.Path();
  // A display named that no server answers: what a desktop launch meets when the window cannot open.
  options.environment = testsupport::EnvironmentWith({"DISPLAY=:9876", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});

  auto started = std::chrono::steady_clock::now();
  testsupport::ChildRun unseen = testsupport::RunChild(program, {}, std::chrono::seconds(60), options);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(unseen.timed_out);
  EXPECT_EQ(unseen.status, 1) << unseen.err;
  EXPECT_LT(took, std::chrono::seconds(20)) << "it ran on unseen";
  EXPECT_NE(unseen.err.find("zeb-test-program: cannot use the window ("), std::string::npos) << unseen.err;
  EXPECT_NE(unseen.err.find("nothing would be seen: not starting"), std::string::npos) << unseen.err;
  EXPECT_EQ(unseen.out, "") << "the program must not have started";

  testsupport::ChildRun scripted =
      testsupport::RunChild(program, {"--script=run.scn"}, std::chrono::seconds(60), options);
  EXPECT_EQ(scripted.status, 0) << scripted.err;
  EXPECT_NE(scripted.err.find("going on with no video"), std::string::npos) << scripted.err;
  EXPECT_NE(testsupport::ReadWholeFile(folder / "screen.txt").find("ZEBROLUX TEST PROGRAM"), std::string::npos);
}

}  // namespace
