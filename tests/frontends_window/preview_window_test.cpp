// The live preview in a real window: a build error drawn over the last good picture, gone once mended.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "frontends_window/x_display.h"
#include "support/files.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The error box's red, as the scaler leaves it away from the box's edges.
int RedPixels(const xtest::Image& image, int rows) {
  int n = 0;
  for (int y = 0; y < rows && y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      uint32_t p = image.At(x, y);
      // A pixel counts when red is above 0x90 and green and blue are both below 0x20. Red is not
      // masked, so this relies on the image's pixels having a zero top byte.
      n += (p >> 16) > 0x90 && ((p >> 8) & 0xFF) < 0x20 && (p & 0xFF) < 0x20;
    }
  return n;
}

// Polls the child's stderr every 20 ms for up to 20 seconds. The search starts at offset from, so
// a caller can pass over text that was there before the step it is waiting on.
bool ErrSays(testsupport::Child& child, const std::string& text, size_t from) {
  for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
    if (child.Err().find(text, from) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

TEST(PreviewWindow, ABuildErrorIsDrawnOverTheLastGoodIssueUntilItIsMended) {
  xtest::Display x;
  std::string error;
  ASSERT_TRUE(x.Start(error)) << error;
  testsupport::TempFolder folder("zeb-preview-window");
  // The test rewrites issue.toml, so it works on a copy and leaves the source tree alone.
  // copy_file takes plain files: a subfolder in the issue would make it throw.
  for (const auto& entry : fs::directory_iterator(fs::path(ZEB_SOURCE_DIR) / "tests/preview/issue"))
    fs::copy_file(entry.path(), folder / entry.path().filename().string());
  testsupport::ChildOptions options;
  options.directory = folder.Path();
  options.environment =
      testsupport::EnvironmentWith({"DISPLAY=" + x.Name(), "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy"});
  testsupport::Child child(fs::path(ZEB_BINARY_DIR) / "tools/zeb-build",
                           {"--watch", "--engine", std::string(ZEB_BINARY_DIR) + "/zebrolux-engine", "--video=window",
                            "--scale=1", "--speed=real", "--audio=off", "issue.toml", "--", "/nointro"},
                           options);
  ASSERT_TRUE(child.Started());
  // The window is named after the issue, whichever build it shows.
  unsigned long window = x.FindWindow("PREVIEW", 20000);
  ASSERT_NE(window, 0u) << child.Err();
  // This picture is later compared pixel for pixel with the one under the error box, so it must be
  // taken once the menu has stopped changing.
  std::this_thread::sleep_for(2s);  // the menu faded in
  auto good = x.Grab(window);
  ASSERT_TRUE(good);
  EXPECT_LT(RedPixels(*good, 40), 100) << "no box before an error";

  std::string manifest = testsupport::ReadWholeFile(folder / "issue.toml");
  std::string broken = manifest;
  // The 19 characters replaced are the whole of screen = "menu.txt"; the new text opens an array
  // that is never closed, which is not valid TOML. If the manifest no longer holds that exact
  // text, find gives npos and replace throws.
  broken.replace(broken.find("screen = \"menu.txt\""), 19, "screen = [\"menu.txt\"");
  testsupport::WriteWholeFile(folder / "issue.toml", broken);
  ASSERT_TRUE(ErrSays(child, "issue.toml:", 0)) << child.Err();
  std::this_thread::sleep_for(500ms);
  auto shown = x.Grab(window);
  ASSERT_TRUE(shown);
  // More than half of the top 40 rows must be red: in a window 720 wide, over 14400 of 28800
  // pixels.
  EXPECT_GT(RedPixels(*shown, 40), shown->width * 40 / 2) << "the box over the top of the picture";
  // Below it the last good menu stands as it was.
  int same = 0, rows = 0;
  // rows counts the lines compared, so the match has to be exact over the lower half: 270 rows of
  // 720 make 194400 equal pixels.
  for (int y = shown->height / 2; y < shown->height; ++y, ++rows)
    for (int x0 = 0; x0 < shown->width; ++x0) same += shown->At(x0, y) == good->At(x0, y);
  EXPECT_EQ(same, rows * shown->width);

  // Taken before the manifest is mended: only a rebuild reported after this point counts, and a
  // quick one cannot slip by unseen.
  size_t seen = child.Err().size();
  testsupport::WriteWholeFile(folder / "issue.toml", manifest);
  ASSERT_TRUE(ErrSays(child, "changed: rebuilt", seen)) << child.Err();
  std::this_thread::sleep_for(500ms);
  auto mended = x.Grab(window);
  ASSERT_TRUE(mended);
  EXPECT_LT(RedPixels(*mended, 40), 100) << child.Err();
  x.RequestClose(window);
  testsupport::ChildRun run = child.Wait(30s);
  EXPECT_FALSE(run.timed_out);
}

}  // namespace
