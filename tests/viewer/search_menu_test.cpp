// SearchMenu and the search item over the sections, in-process on the built sample issue's bank.
#include <filesystem>
#include <fstream>
#include <string>

#include "program/viewer/search.h"
#include "support/sample_issue.h"
#include "viewer_fixture.h"

namespace {

namespace fs = std::filesystem;
using viewertest::ViewerMachine;

class IssueSearch : public ViewerMachine {
 protected:
  void SetUp() override {
    fs::path issue = testsupport::SampleIssuePath();
    ASSERT_TRUE(fs::exists(issue)) << "build the sample issue first";
    std::string bytes = testsupport::ReadWholeFile(issue);
    ASSERT_TRUE(testsupport::AdoptIssueTable(bytes));
    ViewerMachine::SetUp();
    ASSERT_TRUE(pc::rt::Reset(ProgramFile, issue.string(), pc::rt::FileMode::kReadOnly));
    BankBase = int32_t(bytes.size() - IssueTable.BankSize);
  }
  void TearDown() override {
    pc::rt::Close(ProgramFile);
    ViewerMachine::TearDown();
  }
  // The header row of the hit view, as shown at the bottom of the screen.
  void HeaderAt(uint64_t ms) {
    At(ms, [this] {
      std::string s;
      for (int c = 0; c < 80; ++c) s += char(pc::Peek8(pc::kTextVideoSeg, uint16_t(2 * c)));
      while (!s.empty() && s.back() == ' ') s.pop_back();
      size_t first = s.find_first_not_of(' ');
      headers_.push_back(first == std::string::npos ? "" : s.substr(first));
    });
  }
  std::vector<std::string> headers_;
};

TEST_F(IssueSearch, EveryArticleOfTheMenuTreeDepthFirstAndEscStopsEverything) {
  // "shower" is in the diary, the sections of the news sub-menu, and in nothing before it.
  HeaderAt(1500);
  PressAt(1600, "Esc");
  EXPECT_FALSE(SearchMenu("SHOWER", IssueTable.RootMenu));
  ASSERT_EQ(headers_.size(), 1u);
  EXPECT_EQ(headers_[0], "Arrival:   N - Next   Esc - Abort") << "a section article names its entry";
  EXPECT_EQ(KeyChar, 0);

  EXPECT_TRUE(SearchMenu("NOTHING LIKE THIS IN THE ISSUE", IssueTable.RootMenu));
}

TEST_F(IssueSearch, TheSearchItemGoesThroughTheFourSectionsInTurn) {
  TypeAt(100, "shower\r");
  for (int i = 0; i < 3; ++i) {
    HeaderAt(2500 + 1000 * i);
    PressAt(2600 + 1000 * i, "n");
  }
  EXPECT_TRUE(SearchSections());
  ASSERT_EQ(headers_.size(), 3u) << "three rows of the diary hold the word";
  EXPECT_EQ(headers_[0], "Arrival:   N - Next   Esc - Abort");
  EXPECT_EQ(headers_[1], "Showers:   N - Next   Esc - Abort");
  EXPECT_EQ(headers_[2], "Showers:   N - Next   Esc - Abort");
  EXPECT_EQ(StartAddress(), 0) << "the CRT controller reset after the search";
  EXPECT_EQ(FadeLevel, 2);

  TypeAt(100, "\r");
  EXPECT_FALSE(SearchSections()) << "an empty text searches nothing";
}

}  // namespace
