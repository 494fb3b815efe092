// The game as a reader reaches it in the sample issue: from the menu, through the title and the playing
// screen, and back to the menu with Esc, in a headless run of the built issue.
#include <filesystem>
#include <fstream>

#include "screen_fixture.h"
#include "support/files.h"
#include "support/png_image.h"
#include "support/process.h"

namespace gametest {
namespace {

namespace fs = std::filesystem;
const fs::path kIssue = fs::path(ZEB_BINARY_DIR) / "ZEB-29";

// A screenshot as the frame the screen readers take.
bool ReadFrame(const fs::path& path, pc::vga::Frame& frame) {
  testsupport::Image image;
  if (!testsupport::ReadPng(path, image)) return false;
  frame = {image.width, image.height, std::move(image.pixels)};
  return true;
}

int RunIssue(const fs::path& dir, const std::string& script) {
  std::ofstream(dir / "game.scn") << script;
  testsupport::ChildRun run =
      testsupport::RunChild(kIssue, {"--video=none", "--speed=fast", "--script=game.scn", "/nointro"},
                            std::chrono::seconds(120), {.directory = dir});
  testsupport::WriteWholeFile(dir / "stdout.txt", run.out);
  testsupport::WriteWholeFile(dir / "stderr.txt", run.err);
  return run.status;
}

TEST(MenuRun, FromTheExtrasMenuToTheTitleThePlayingScreenAndBackWithEsc) {
  if (!fs::exists(kIssue)) GTEST_SKIP() << "the sample issue is not built";
  testsupport::TempFolder scratch("zeb-game-run");
  const fs::path& dir = scratch.Path();
  int status = RunIssue(dir, R"(# Extras is item G of the main menu, the game item 3 of the extras
until text "Press F1 for Options" within 60s
wait 1s
key G Enter
until text "Stripes" within 10s
wait 1s
key 3 Enter
until mode 13h within 10s
wait 2s
screenshot title.png
key Space
wait 3s
screenshot playing.png
key Esc
until mode text within 10s
until text "Stripes" within 10s
)");
  ASSERT_EQ(status, 0) << testsupport::ReadWholeFile(dir / "stderr.txt");

  pc::vga::Frame title, playing;
  ASSERT_TRUE(ReadFrame(dir / "title.png", title));
  ASSERT_TRUE(ReadFrame(dir / "playing.png", playing));
  ASSERT_EQ(title.width, 320);
  EXPECT_EQ(ReadRow(title, 11, 3, 20, 112), "ZEB Proudly Presents");
  EXPECT_EQ(ReadRow(title, 16, 14, 19, 112), "Get 30 lines to win");
  ASSERT_EQ(playing.width, 320);
  auto at = [&](int x, int y) { return playing.pixels[size_t(y * 320 + x)]; };
  EXPECT_EQ(at(111, 19), RgbOfIndex(kFrameColour));
  EXPECT_EQ(at(208, 180), RgbOfIndex(kFrameColour));
  EXPECT_EQ(at(242, 38), RgbOfIndex(kFrameColour));
  EXPECT_EQ(at(283, 79), RgbOfIndex(kFrameColour));
}

}  // namespace
}  // namespace gametest
