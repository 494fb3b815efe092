// The live preview driven as an editor uses it: zeb-build --watch runs the test issue headless at real
// speed under a scenario, and the test edits the issue's files while the scenario waits at the reader's
// place. Each scenario writes a dump when it stands where the next edit is to be seen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/files.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class LivePreview : public ::testing::Test {
 protected:
  LivePreview() : folder_("zeb-preview") {
    for (const auto& entry : fs::directory_iterator(fs::path(ZEB_SOURCE_DIR) / "tests/preview/issue"))
      fs::copy_file(entry.path(), folder_ / entry.path().filename().string());
  }

  void Start(const std::string& script, std::vector<std::string> extra = {}, bool nointro = true) {
    testsupport::WriteWholeFile(folder_ / "scenario.scn", script);
    std::vector<std::string> args = {"--watch",      "--engine",     std::string(ZEB_BINARY_DIR) + "/zebrolux-engine",
                                     "--video=none", "--speed=real", "--script=scenario.scn"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("issue.toml");
    if (nointro) args.insert(args.end(), {"--", "/nointro"});
    testsupport::ChildOptions options;
    options.directory = folder_.Path();
    child_ = std::make_unique<testsupport::Child>(fs::path(ZEB_BINARY_DIR) / "tools/zeb-build", args, options);
    ASSERT_TRUE(child_->Started());
  }

  // The scenario has reached a dump: the reader stands where the test is to change something.
  bool Reached(const std::string& dump) {
    for (auto until = std::chrono::steady_clock::now() + 40s; std::chrono::steady_clock::now() < until;) {
      if (fs::exists(folder_ / dump)) return true;
      if (!child_->Running()) return false;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  bool ErrSays(const std::string& text) {
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
      if (child_->Err().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // Saved in place, as most editors do.
  void Edit(const std::string& name, const std::string& from, const std::string& to) {
    std::string text = testsupport::ReadWholeFile(folder_ / name);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " is not in " << name;
    text.replace(at, from.size(), to);
    testsupport::WriteWholeFile(folder_ / name, text);
  }
  // Saved as a new file renamed over the old, as others do.
  void Replace(const std::string& name, const std::string& text) {
    testsupport::WriteWholeFile(folder_ / (name + ".new"), text);
    fs::rename(folder_ / (name + ".new"), folder_ / name);
  }
  std::string Read(const std::string& name) { return testsupport::ReadWholeFile(folder_ / name); }

  testsupport::ChildRun Finish() { return child_->Wait(90s); }

  testsupport::TempFolder folder_;
  std::unique_ptr<testsupport::Child> child_;
};

// Opens the story and pages down once: rows 1..24 then show lines 24..47.
const char kOpenStoryPageTwo[] =
    "until text \"CONTENTS\" within 20s\n"
    "key Enter\n"
    "until text \"Story line 1\" within 5s\n"
    "wait 2s\n"
    "key PgDn\n"
    "wait 1s\n"
    "expect row 1 \"Story line 24\"\n";

TEST_F(LivePreview, AnEditedArticleComesBackAtTheSameTopRow) {
  Start(std::string(kOpenStoryPageTwo) +
        "dump at-story.txt\n"
        "until text \"Story line 30, edited\" within 30s\n"
        "expect row 1 \"Story line 24\"\n"
        "expect row 7 \"Story line 30, edited\"\n"
        // The reader goes on from there as before: the article is left to its menu.
        "key Esc\n"
        "until text \"CONTENTS\" within 5s\n");
  ASSERT_TRUE(Reached("at-story.txt")) << child_->Err();
  Edit("story.txt", "Story line 30\n", "Story line 30, edited\n");
  testsupport::ChildRun run = Finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("story.txt changed: rebuilt"), std::string::npos) << run.err;
}

TEST_F(LivePreview, ARenamedMenuLabelStaysHighlightedWhereItWas) {
  Start(
      "until text \"CONTENTS\" within 20s\n"
      "wait 1s\n"
      "key Down\n"
      "wait 500ms\n"
      "dump on-extras.txt\n"
      "until text \"2   More extras\" within 30s\n"
      "wait 500ms\n"
      // Enter opens what is highlighted: still the second item.
      "key Enter\n"
      "until text \"EXTRAS\" within 5s\n"
      "expect no text \"Story line\"\n");
  ASSERT_TRUE(Reached("on-extras.txt")) << child_->Err();
  Replace("menu.txt", testsupport::ReadWholeFile(folder_ / "menu.txt")
                          .replace(Read("menu.txt").find("2   Extras"), 10, "2   More extras"));
  testsupport::ChildRun run = Finish();
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(LivePreview, ABrokenManifestIsReportedAndTheLastGoodIssueStaysUntilItIsMended) {
  Start(std::string(kOpenStoryPageTwo) +
        "dump at-story.txt\n"
        "until text \"Story line 30, mended\" within 40s\n"
        "expect row 1 \"Story line 24\"\n");
  ASSERT_TRUE(Reached("at-story.txt")) << child_->Err();
  std::string manifest = Read("issue.toml");
  Edit("issue.toml", "left_width = 30\nscreen = \"menu.txt\"", "left_width = 30\nscreen = [\"menu.txt\"");
  // The builder's own words: the manifest, its line, what is wrong.
  ASSERT_TRUE(ErrSays("issue.toml:")) << child_->Err();
  EXPECT_NE(child_->Err().find("the preview shows the last good build"), std::string::npos) << child_->Err();
  // Meanwhile the article stays as it was, and the next saves are not shown until the manifest is mended.
  Edit("story.txt", "Story line 30\n", "Story line 30, mended\n");
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(child_->Running());
  testsupport::WriteWholeFile(folder_ / "issue.toml", manifest);
  testsupport::ChildRun run = Finish();
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(LivePreview, TheItemShownBeingTakenAwayLandsTheReaderOnItsMenu) {
  Start(
      "until text \"CONTENTS\" within 20s\n"
      "key Down Enter\n"
      "until text \"EXTRAS\" within 5s\n"
      "wait 1s\n"
      "key Enter\n"
      "until text \"A short note.\" within 5s\n"
      "wait 1s\n"
      "dump at-note.txt\n"
      "until text \"EXTRAS\" within 30s\n"
      "expect no text \"A short note.\"\n"
      // On its menu, and on the item now first there: Back.
      "wait 500ms\n"
      "key Enter\n"
      "until text \"CONTENTS\" within 5s\n");
  ASSERT_TRUE(Reached("at-note.txt")) << child_->Err();
  std::string manifest = Read("issue.toml");
  size_t from = manifest.find("[[menu.left.menu.left]]\nlabel = \"Note\"");
  size_t to = manifest.find("[[menu.left.menu.left]]\nlabel = \"Back\"");
  ASSERT_NE(from, std::string::npos);
  Replace("issue.toml", manifest.erase(from, to - from));
  testsupport::ChildRun run = Finish();
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(LivePreview, APictureBeingLookedAtIsShownAgainAndTheItemGoesOnFromIt) {
  Start(
      "until text \"CONTENTS\" within 20s\n"
      "wait 1s\n"
      "key 4 Enter\n"
      "until mode 13h within 10s\n"
      "wait 2s\n"
      "screenshot at-picture.png\n"
      // Long enough for the rebuild to be on screen: still the picture, not its article or the menu.
      "wait 3s\n"
      "expect mode 13h\n"
      "key Space\n"
      "until text \"The caption, edited.\" within 10s\n");
  ASSERT_TRUE(Reached("at-picture.png")) << child_->Err();
  Edit("caption.txt", "The caption of the picture.", "The caption, edited.");
  ASSERT_TRUE(ErrSays("caption.txt changed: rebuilt")) << child_->Err();
  testsupport::ChildRun run = Finish();
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(LivePreview, TheReadersSettingsSurviveARebuild) {
  // Saved while the options menu is open: the new build waits until it is left and what was chosen written.
  Start(
      "until text \"CONTENTS\" within 20s\n"
      "wait 1s\n"
      "key F1\n"
      "until text \"OPTIONS\" within 5s\n"
      "wait 1s\n"
      "key Down Down Down Right\n"
      "wait 1s\n"
      "expect text \"Rotate Music [off/ON]\"\n"
      "dump chosen.txt\n"
      "wait 2s\n"
      "expect text \"Rotate Music [off/ON]\"\n"
      "key Esc\n"
      "until text \"CONTENTS, AGAIN\" within 30s\n"
      "wait 1s\n"
      "key F1\n"
      "until text \"OPTIONS\" within 5s\n"
      "wait 1s\n"
      "expect text \"Rotate Music [off/ON]\"\n");
  ASSERT_TRUE(Reached("chosen.txt")) << child_->Err();
  Edit("menu.txt", "CONTENTS", "CONTENTS, AGAIN");
  testsupport::ChildRun run = Finish();
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(LivePreview, OpensStraightAtTheItemAskedForWithoutTheStartUpScenes) {
  // No /nointro: the place given skips the introduction and the title by itself.
  Start(
      "until text \"A short note.\" within 10s\n"
      "expect mode text\n"
      "key Esc\n"
      "until text \"EXTRAS\" within 5s\n",
      {"--preview-at=extras/Note"}, false);
  testsupport::ChildRun run = Finish();
  EXPECT_EQ(run.status, 0) << run.err;
}

// The sample issue's application form, filled in while the editor saves an article: the answers typed
// must not be lost to the new build, which waits until the form is left.
TEST(LivePreviewOfTheSample, AFormBeingFilledInHoldsTheNewBuildUntilItIsLeft) {
  testsupport::TempFolder folder("zeb-preview-sample");
  fs::copy(fs::path(ZEB_SOURCE_DIR) / "content/ZEB-29", folder.Path(), fs::copy_options::recursive);
  testsupport::WriteWholeFile(folder / "scenario.scn",
                              "until text \"A P P L Y\" within 30s\n"
                              "type \"Mira\"\n"
                              "wait 1s\n"
                              "dump typed.txt\n"
                              "wait 3s\n"
                              "expect text \"Mira\"\n"
                              "key Esc\n"
                              "until text \"F8-Save  F10-Abort  Esc-Resume\" within 5s\n"
                              "key F8\n"
                              "until text \"Please enter your alias\" within 5s\n"
                              "type \"mira\"\n"
                              "key Enter\n"
                              "until text \"R E A D E R S '   C O R N E R\" within 10s\n"
                              "wait 2s\n");
  testsupport::ChildOptions options;
  options.directory = folder.Path();
  testsupport::Child child(
      fs::path(ZEB_BINARY_DIR) / "tools/zeb-build",
      {"--watch", "--engine", std::string(ZEB_BINARY_DIR) + "/zebrolux-engine", "--video=none", "--speed=real",
       "--script=scenario.scn", "--preview-at=The readers' corner/The application form", "issue.toml"},
      options);
  ASSERT_TRUE(child.Started());
  auto until = std::chrono::steady_clock::now() + 60s;
  while (!fs::exists(folder / "typed.txt") && child.Running() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(fs::exists(folder / "typed.txt")) << child.Err();
  std::string article = testsupport::ReadWholeFile(folder / "articles/editorial.txt");
  testsupport::WriteWholeFile(folder / "articles/editorial.txt", article + "A line more.\n");
  testsupport::ChildRun run = child.Wait(90s);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("the new build is shown when the form or the options are left"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("editorial.txt changed: rebuilt"), std::string::npos) << run.err;
  EXPECT_NE(testsupport::ReadWholeFile(folder / "MIRA.APP").find("Mira"), std::string::npos);
}

TEST(LivePreviewCommandLine, APlaceThatNamesNoItemSaysWhichThereAre) {
  testsupport::TempFolder folder("zeb-preview-at");
  for (const auto& entry : fs::directory_iterator(fs::path(ZEB_SOURCE_DIR) / "tests/preview/issue"))
    fs::copy_file(entry.path(), folder / entry.path().filename().string());
  testsupport::ChildOptions options;
  options.directory = folder.Path();
  testsupport::ChildRun run =
      testsupport::RunChild(fs::path(ZEB_BINARY_DIR) / "tools/zeb-build",
                            {"--watch", "--engine", std::string(ZEB_BINARY_DIR) + "/zebrolux-engine", "--video=none",
                             "--preview-at=Extras/Gallery", "issue.toml"},
                            30s, options);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("no item 'Gallery' on that menu; its items are: 1 \"Note\" 2 \"Back\""), std::string::npos)
      << run.err;
}

TEST(LivePreviewCommandLine, EngineOptionsWithoutWatchAreRefused) {
  testsupport::ChildRun run =
      testsupport::RunChild(fs::path(ZEB_BINARY_DIR) / "tools/zeb-build", {"--video=none", "issue.toml"}, 30s);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("give --watch too"), std::string::npos) << run.err;
}

}  // namespace
