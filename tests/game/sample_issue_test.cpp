// The sample issue's game backdrops, read from the built issue as the game reads them.
#include <filesystem>
#include <fstream>

#include "program/bank/bank.h"
#include "program/pictures/pictures.h"
#include "screen_fixture.h"
#include "support/sample_issue.h"

namespace gametest {
namespace {

namespace fs = std::filesystem;
const fs::path kIssue = testsupport::SampleIssuePath();
using testsupport::ReadWholeFile;

class SampleIssue : public Screens {
 protected:
  void TearDown() override {
    if (ProgramFile.IsOpen()) pc::rt::Close(ProgramFile);
    testsupport::ForgetIssueTable();
    Screens::TearDown();
  }
};

// The game's ramps take colours 0..127, so a backdrop must be drawn in 128..255 alone: any pixel below
// would show in a ramp colour instead of its own.
TEST_F(SampleIssue, ThreeGameBackdropsDrawnInTheUpperColoursOnly) {
  if (!fs::exists(kIssue)) GTEST_SKIP() << "the sample issue is not built";
  std::string issue = ReadWholeFile(kIssue);
  ASSERT_TRUE(testsupport::AdoptIssueTable(issue));
  ASSERT_TRUE(pc::rt::Reset(ProgramFile, kIssue.string(), pc::rt::FileMode::kReadOnly));
  BankBase = int32_t(issue.size() - IssueTable.BankSize);
  SwitchNoGif = false;
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i + 1);
    if (i >= 3) {
      EXPECT_EQ(IssueTable.GamePictureSize[size_t(i)], 0u);
      continue;
    }
    ASSERT_NE(IssueTable.GamePictureSize[size_t(i)], 0u);
    ASSERT_TRUE(LoadPicture(IssueTable.GamePictureOffset[size_t(i)], IssueTable.GamePictureSize[size_t(i)]));
    EXPECT_EQ(PictureMode, PictureMode320x200);
    int low = 0;
    for (int p = 0; p < kPageBytes; ++p) low += pc::Ptr(kScreenSegment, 0)[p] < 128;
    EXPECT_EQ(low, 0) << "pixels in colours below 128";
  }
}

}  // namespace
}  // namespace gametest
