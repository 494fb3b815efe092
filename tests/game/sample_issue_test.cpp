// The sample issue's game backdrops, read from the built issue as the game reads them.
#include <filesystem>
#include <fstream>

#include "bank/bank.h"
#include "pictures/pictures.h"
#include "screen_fixture.h"

extern "C" volatile uint8_t ZebIssueTableImage[];

namespace gametest {
namespace {

namespace fs = std::filesystem;
const fs::path kIssue = fs::path(ZEB_BINARY_DIR) / "ZEB-29";

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The test program carries an empty issue table; take the one the builder wrote into the issue.
void AdoptIssueTable(const std::string& issue) {
  std::string engine = Slurp(fs::path(ZEB_BINARY_DIR) / "zebrolux-engine");
  size_t at = bank::FindIssueTableSlot(reinterpret_cast<const uint8_t*>(engine.data()), engine.size());
  ASSERT_LT(at, engine.size());
  for (size_t i = 0; i < bank::kIssueTableCapacity; ++i)
    ZebIssueTableImage[bank::kIssueTableMarkerSize + i] = uint8_t(issue[at + i]);
  ReloadIssueTable();
}

class SampleIssue : public Screens {
 protected:
  void TearDown() override {
    if (ProgramFile.IsOpen()) pc::rt::Close(ProgramFile);
    for (size_t i = 0; i < bank::kIssueTableCapacity; ++i) ZebIssueTableImage[bank::kIssueTableMarkerSize + i] = 0;
    ReloadIssueTable();
    Screens::TearDown();
  }
};

// The game's ramps take colours 0..127, so a backdrop must be drawn in 128..255 alone: any pixel below
// would show in a ramp colour instead of its own.
TEST_F(SampleIssue, ThreeGameBackdropsDrawnInTheUpperColoursOnly) {
  if (!fs::exists(kIssue)) GTEST_SKIP() << "the sample issue is not built";
  std::string issue = Slurp(kIssue);
  AdoptIssueTable(issue);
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
