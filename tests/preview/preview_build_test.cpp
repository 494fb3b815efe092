// A preview's build: the reader's settings carried into the next one, and the tunes a rebuild changed.
#include <gtest/gtest.h>

#include <filesystem>

#include "frontends/issue_file.h"
#include "program/bank/issue_layout.h"
#include "support/files.h"
#include "tools/zeb-build/preview_build.h"

namespace {

namespace fs = std::filesystem;

// Works on a scratch copy of the sample issue, so a test can break or edit the sources freely. A
// typical test builds once, changes either the written issue file or a source, builds again with
// the first result as `before`, and compares bytes of the two files.
class PreviewBuildTest : public ::testing::Test {
 protected:
  PreviewBuildTest() : folder_("zeb-preview-build") {
    // The copy is flat and by file name, so the sample folder must hold plain files:
    // `fs::copy_file` throws on a sub-folder.
    for (const auto& entry : fs::directory_iterator(fs::path(ZEB_SOURCE_DIR) / "tests/preview/issue"))
      fs::copy_file(entry.path(), folder_ / entry.path().filename().string());
  }
  // `name` is the output folder inside the scratch folder, so two builds with different names
  // stand side by side. `before` is null for a first build.
  zebbuild::PreviewBuild Build(const std::string& name, const zebbuild::PreviewBuild* before) {
    zebbuild::PreviewBuild build =
        zebbuild::BuildPreview((folder_ / "issue.toml").string(), (folder_ / name).string(), before, "", "");
    EXPECT_TRUE(build.ok) << build.text;
    return build;
  }
  // The settings record of an issue file, where the engine reads and writes it.
  size_t SettingsAt(const std::vector<uint8_t>& file) {
    std::optional<size_t> at = frontends::FindWrittenIssueTable(file);
    EXPECT_TRUE(at);
    // The failure is already recorded above; gtest's ASSERT macros cannot be used in a function
    // that returns a value, hence the plain return.
    if (!at) return 0;
    bank::IssueTable table;
    bank::DecodeIssueTable(file.data() + *at, table);
    // The bank is taken to end where the file ends, and the settings offset counts from the bank's
    // start. With a file of 1000 bytes, a bank of 600 and an offset of 40, the record is at 1000 -
    // 600 + 40 = 440.
    return file.size() - table.BankSize + table.OptionsDefaultsOffset;
  }
  // Replaces the first match only. Text that is not found fails the test and leaves the file as it
  // was.
  void Edit(const std::string& name, const std::string& from, const std::string& to) {
    std::string text = testsupport::ReadWholeFile(folder_ / name);
    ASSERT_NE(text.find(from), std::string::npos);
    testsupport::WriteWholeFile(folder_ / name, text.replace(text.find(from), from.size(), to));
  }
  testsupport::TempFolder folder_;
};

TEST_F(PreviewBuildTest, WhatTheReaderChoseIsCarriedIntoTheNextBuild) {
  zebbuild::PreviewBuild first = Build("build-1", nullptr);
  std::vector<uint8_t> file = testsupport::ReadFileBytes(first.path);
  size_t at = SettingsAt(file);
  // As the options menu writes it: rotate music on, brightness 11.
  file[at + 3] = 1;
  file[at + 5] = 11;
  testsupport::WriteWholeFile(first.path, std::string(file.begin(), file.end()));
  Edit("story.txt", "Story line 3\n", "Story line 3, longer now\n");
  // The reader's choice was changed in the file on disk and not in `first`, so the builder has to
  // read it back from there.
  zebbuild::PreviewBuild second = Build("build-2", &first);
  std::vector<uint8_t> next = testsupport::ReadFileBytes(second.path);
  // Looked up afresh, since the longer story can shift the record within the file.
  size_t next_at = SettingsAt(next);
  EXPECT_EQ(next[next_at + 3], 1);
  EXPECT_EQ(next[next_at + 5], 11);
  EXPECT_EQ(next[next_at + 0], 12) << "the rest as the reader left it";
}

TEST_F(PreviewBuildTest, SettingsTheReaderLeftAloneFollowTheManifest) {
  zebbuild::PreviewBuild first = Build("build-1", nullptr);
  // The first build's file still holds its own default of 7, so a builder that copied the whole
  // old record would give 7 here, not 9.
  Edit("issue.toml", "brightness = 7", "brightness = 9");
  zebbuild::PreviewBuild second = Build("build-2", &first);
  std::vector<uint8_t> next = testsupport::ReadFileBytes(second.path);
  EXPECT_EQ(next[SettingsAt(next) + 5], 9);
}

TEST_F(PreviewBuildTest, WatchesTheManifestAndEveryFileItRead) {
  zebbuild::PreviewBuild build = Build("build-1", nullptr);
  EXPECT_EQ(fs::path(build.path).filename(), "PREVIEW") << "named after the issue, as its window is";
  std::vector<std::string> names;
  // Compared by bare name, as the sources carry their folder; order and further entries are left
  // open.
  for (const fs::path& source : build.sources) names.push_back(source.filename().string());
  for (const char* name : {"issue.toml", "menu.txt", "extras.txt", "story.txt", "note.txt"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST_F(PreviewBuildTest, ABrokenBuildWritesNothingAndSaysWhereAsTheBuilderDoes) {
  Edit("issue.toml", "kind = \"article\"\nfile = \"story.txt\"", "kind = \"article\"\nfile = \"stroy.txt\"");
  // Called directly because the fixture's `Build` expects success.
  zebbuild::PreviewBuild build =
      zebbuild::BuildPreview((folder_ / "issue.toml").string(), (folder_ / "build-1").string(), nullptr, "", "");
  EXPECT_FALSE(build.ok);
  EXPECT_FALSE(fs::exists(folder_ / "build-1" / "PREVIEW"));
  EXPECT_NE(build.text.find("issue.toml:21:"), std::string::npos) << build.text;
  EXPECT_NE(build.text.find("cannot read 'stroy.txt'"), std::string::npos) << build.text;
  // Still followed, so that the save that mends it is seen.
  EXPECT_FALSE(build.sources.empty());
}

TEST(ChangedTunes, NamesTheTunesThatDifferOrAllWhenTheListMoved) {
  zebbuild::PreviewBuild a, b;
  // Position in the list is what counts, from 0: only entry 1 differs, so the answer is "1". A
  // fourth entry makes the lengths differ, and the answer becomes "*".
  a.tunes = {"1|x", "1|y", "0|z"};
  b.tunes = {"1|x", "1|Y", "0|z"};
  EXPECT_EQ(zebbuild::ChangedTunes(a, a), "");
  EXPECT_EQ(zebbuild::ChangedTunes(a, b), "1");
  b.tunes.push_back("1|w");
  EXPECT_EQ(zebbuild::ChangedTunes(a, b), "*");
}

}  // namespace
