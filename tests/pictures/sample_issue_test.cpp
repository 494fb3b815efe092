// The sample issue's own pictures, read from the built issue file as the engine reads them, and shown
// in each mode; each screen is compared with giflib's decode of the stored GIF.

#include "program/bank/bank.h"
#include "support/files.h"
#include "program/bank/issue_layout.h"
#include "picture_fixture.h"

namespace {

using picturetest::Difference;
using picturetest::PictureTest;

struct SampleIssue {
  std::vector<uint8_t> file;
  bank::IssueTable table;
  bool found = false;
};

// The issue table behind the marker whose table is this issue's.
SampleIssue ReadSample() {
  SampleIssue s;
  s.file = testsupport::ReadFileBytes(std::string(ZEB_BINARY_DIR) + "/ZEB-29");
  std::string_view marker(bank::kIssueTableMarker, bank::kIssueTableMarkerSize);
  for (size_t at = 0; at + marker.size() + bank::IssueTableSize() <= s.file.size(); ++at) {
    if (std::memcmp(&s.file[at], marker.data(), marker.size()) != 0) continue;
    bank::DecodeIssueTable(&s.file[at + marker.size()], s.table);
    if (s.table.IssueName == "ZEB-29" && s.table.BankSize > 0 && s.table.BankSize <= s.file.size()) {
      s.found = true;
      break;
    }
  }
  return s;
}

class SampleTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    sample_ = ReadSample();
    if (!sample_.found) GTEST_SKIP() << "the sample issue is not built in " << ZEB_BINARY_DIR;
  }
  std::vector<uint8_t> Stored(bank::BankItem item) {
    size_t base = sample_.file.size() - sample_.table.BankSize;
    return std::vector<uint8_t>(sample_.file.begin() + long(base + item.offset),
                                sample_.file.begin() + long(base + item.offset + item.size));
  }
  // Loads the picture from the issue file itself and compares the screen with the reference.
  void ExpectShown(bank::BankItem item, int width, int height, pc::vga::DisplayMode mode, bool halved) {
    ASSERT_GT(item.size, 0u);
    if (ProgramFile.IsOpen()) pc::rt::Close(ProgramFile);
    ASSERT_TRUE(pc::rt::Reset(ProgramFile, std::string(ZEB_BINARY_DIR) + "/ZEB-29", pc::rt::FileMode::kReadOnly));
    BankBase = int32_t(sample_.file.size() - sample_.table.BankSize);
    IssueTable.BankSize = sample_.table.BankSize;
    ASSERT_TRUE(LoadPicture(item.offset, item.size));
    EXPECT_EQ(pc::vga::CurrentMode(), mode);
    SetPalette(WorkPalette);
    int w = 0, h = 0;
    std::vector<int> shown = ShownIndices(&w, &h);
    int rw = 0, rh = 0;
    std::vector<uint8_t> reference = giftest::ReferenceDecode(Stored(item), &rw, &rh);
    ASSERT_EQ(rw, width);
    ASSERT_EQ(rh, height);
    // Indices that share a colour read back as the lowest of them: compare colours through the palette.
    auto colour = [](int index) {
      return index < 0 ? -1
                       : GifPalette[size_t(index) * 3] << 16 | GifPalette[size_t(index) * 3 + 1] << 8 |
                             GifPalette[size_t(index) * 3 + 2];
    };
    std::vector<int> want = halved ? Halved(reference, rw, rh) : AsInts(reference);
    for (int& v : want) v = colour(v);
    for (int& v : shown) v = colour(v);
    EXPECT_EQ(w, halved ? width / 2 : width);
    EXPECT_EQ(h, halved ? height / 2 : height);
    EXPECT_EQ(Difference(shown, want), "");
  }
  SampleIssue sample_;
};

TEST_F(SampleTest, TitlePictureInVesaAndHalvedWithLowResOrWithoutVesa) {
  ExpectShown(sample_.table.TitlePicture, 640, 480, pc::vga::DisplayMode::kVesa, false);
  SwitchLowRes = true;
  ExpectShown(sample_.table.TitlePicture, 640, 480, pc::vga::DisplayMode::kModeX, true);
  Boot("vesa=off");
  sample_ = ReadSample();
  ExpectShown(sample_.table.TitlePicture, 640, 480, pc::vga::DisplayMode::kModeX, true);
}

TEST_F(SampleTest, SmallPicturesInTheirModes) {
  ExpectShown(sample_.table.IntroPictureB, 320, 200, pc::vga::DisplayMode::kMode13h, false);
  ExpectShown(sample_.table.IntroPictureA, 320, 200, pc::vga::DisplayMode::kMode13h, false);
  ExpectShown(sample_.table.ClosingPicture, 320, 200, pc::vga::DisplayMode::kMode13h, false);
  ExpectShown({sample_.table.GamePictureOffset[2], sample_.table.GamePictureSize[2]}, 320, 200,
              pc::vga::DisplayMode::kMode13h, false);
  const bank::MenuRecord& root = sample_.table.RootMenu;
  bool unchained = false;
  for (int i = 0; i < 32; ++i) {
    for (bank::BankItem p : {bank::BankItem{root.PictureBeforeOffset[i], root.PictureBeforeSize[i]},
                             bank::BankItem{root.PictureAfterOffset[i], root.PictureAfterSize[i]}}) {
      if (p.size == 0) continue;
      std::vector<uint8_t> gif = Stored(p);
      int w = gif[6] | gif[7] << 8, h = gif[8] | gif[9] << 8;
      if (w == 320 && h == 240) unchained = true;
      ExpectShown(p, w, h,
                  w == 640   ? pc::vga::DisplayMode::kVesa
                  : h == 240 ? pc::vga::DisplayMode::kModeX
                             : pc::vga::DisplayMode::kMode13h,
                  false);
    }
  }
  EXPECT_TRUE(unchained) << "one menu picture is 320x240";
}

}  // namespace
