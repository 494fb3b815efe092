// The sample issue's pictures as a reader sees them: each screenshot of a picture is checked pixel by
// pixel against giflib's decoding of the GIF the issue stores, in each of the three picture modes.
#include <gtest/gtest.h>

#include "issue_run.h"
#include "stored_picture.h"

namespace acceptance {
namespace {

class PictureRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(IssuePath())) << "build the sample issue first";
    issue_ = ReadWholeFile(IssuePath());
    std::string error;
    ASSERT_TRUE(ReadIssueTable(issue_, table_, error)) << error;
  }

  GifImage Stored(uint32_t offset, uint32_t size) {
    GifImage gif;
    std::string error;
    std::string bytes = BankBytes(issue_, table_, offset, size);
    EXPECT_GT(size, 0u);
    EXPECT_EQ(bytes.size(), size);
    EXPECT_TRUE(DecodeWithGiflib(bytes, gif, error)) << error;
    return gif;
  }

  // Runs the script, which ends on `screenshot shot.png`, and returns the screenshot.
  Image ScreenAfter(const std::string& script, const std::vector<std::string>& args) {
    fs::remove(RunDir() / "shot.png");
    RunResult run = RunIssue(script, args);
    EXPECT_EQ(run.status, 0) << run.err;
    Image shot;
    EXPECT_TRUE(ReadPng(RunDir() / "shot.png", shot)) << "no screenshot; stderr: " << run.err;
    return shot;
  }

  std::string issue_;
  bank::IssueTable table_;
};

// The timer needs 31 ticks to fade a picture in; a few seconds of virtual time leave it at full brightness.
const char* kTitlePicture = R"(until mode %MODE% within 60s
wait 4s
expect mode %MODE%
screenshot shot.png
)";

std::string WithMode(std::string script, const std::string& mode) {
  for (size_t at; (at = script.find("%MODE%")) != std::string::npos;) script.replace(at, 6, mode);
  return script;
}

TEST_F(PictureRun, TitlePictureInTheVesaModeIsTheStoredGifPixelForPixel) {
  GifImage gif = Stored(table_.TitlePicture.offset, table_.TitlePicture.size);
  ASSERT_EQ(gif.width, 640);
  ASSERT_EQ(gif.height, 480);
  Image shot = ScreenAfter(WithMode(kTitlePicture, "vesa"), {"--clock=2026-01-01T12:00:00"});
  EXPECT_EQ(CompareImages(ExpectedScreen(gif, 1), shot), "");
}

TEST_F(PictureRun, TitlePictureIsHalvedInTheUnchainedModeUnderLowResAndWithoutVesa) {
  GifImage gif = Stored(table_.TitlePicture.offset, table_.TitlePicture.size);
  Image halved = ExpectedScreen(gif, 2);
  ASSERT_EQ(halved.width, 320);
  ASSERT_EQ(halved.height, 240);
  for (std::vector<std::string> args : {std::vector<std::string>{"/lowres"}, {"--machine=vesa=off"}}) {
    Image shot = ScreenAfter(WithMode(kTitlePicture, "modex"), args);
    EXPECT_EQ(CompareImages(halved, shot), "") << args[0];
  }
}

// Pictures before and after menu items, reached with the keys a reader would press.
TEST_F(PictureRun, MenuItemPicturesInTheModeTheirSizeCallsFor) {
  const bank::MenuRecord& root = table_.RootMenu;
  const int left = root.LeftCount;
  ASSERT_EQ(left, 9) << "the keys below assume the root menu's nine items on the left";
  struct Case {
    const char* what;
    std::string keys;  // from the root menu to the picture
    const char* mode;
    uint32_t offset, size;
    int width, height;
  };
  const Case cases[] = {
      {"Editorial, before (320x200)", "key 1 Enter\n", "13h", root.PictureBeforeOffset[0], root.PictureBeforeSize[0],
       320, 200},
      {"Music charts, before (320x240)", "key B Enter\n", "modex", root.PictureBeforeOffset[left + 1],
       root.PictureBeforeSize[left + 1], 320, 240},
      {"Party report, after (640x480)",
       "key C Enter\nuntil text \"PARTY REPORT: THE WINTER GATHERING\" within 10s\nwait 2s\nkey Esc\n", "vesa",
       root.PictureAfterOffset[left + 2], root.PictureAfterSize[left + 2], 640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GifImage gif = Stored(c.offset, c.size);
    ASSERT_EQ(gif.width, c.width);
    ASSERT_EQ(gif.height, c.height);
    std::string script = std::string("until text \"Press F1 for Options\" within 60s\nwait 1s\n") + c.keys +
                         WithMode(kTitlePicture, c.mode);
    Image shot = ScreenAfter(script, {"/nointro"});
    EXPECT_EQ(CompareImages(ExpectedScreen(gif, 1), shot), "");
  }
}

// Checked on every other frame from start-up through the menu and the Editorial, whose picture would
// come first; the same watch on a run with pictures shows that it sees one.
std::string TextModeWatch() {
  std::string watch;
  for (int i = 0; i < 300; ++i) watch += "expect mode text\nwait 2f\n";
  return watch + "until text \"Press F1 for Options\" within 60s\nwait 1s\nkey 1 Enter\n" + watch +
         "until text \"Welcome to issue 29 of Zebrolux\" within 10s\nexpect mode text\n";
}

TEST_F(PictureRun, NoGifShowsNoPictureAndNeverLeavesTextMode) {
  RunResult run = RunIssue(TextModeWatch(), {"/nogif"});
  EXPECT_EQ(run.status, 0) << run.err;
  RunResult with_pictures = RunIssue(TextModeWatch(), {});
  EXPECT_EQ(with_pictures.status, 70) << with_pictures.err;
  EXPECT_NE(with_pictures.err.find("expected mode text"), std::string::npos) << with_pictures.err;
}

}  // namespace
}  // namespace acceptance
