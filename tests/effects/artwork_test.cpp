// The artwork the sample issue ships, as the builder wrote it into the issue: the lens with its shape
// and its telling rows, and the records of the letters and the big font.
#include <gtest/gtest.h>

#include <cmath>

#include "program/effects/artwork_layout.h"
#include "support/sample_issue.h"
#include "tools/zeb-artwork/artwork_generator.h"

namespace {

class ShippedArtwork : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string issue = testsupport::ReadWholeFile(testsupport::SampleIssuePath());
    const std::string engine = testsupport::ReadWholeFile(std::filesystem::path(ZEB_BINARY_DIR) / "zebrolux-engine");
    if (issue.empty() || engine.empty()) GTEST_SKIP() << "the sample issue is not built";
    const size_t at = artwork::FindArtworkSlot(reinterpret_cast<const uint8_t*>(engine.data()), engine.size());
    ASSERT_LT(at, engine.size()) << "the engine has no place for the artwork";
    block.assign(issue.begin() + long(at), issue.begin() + long(at + artwork::kArtworkBytes));
  }
  int Lens(int dx, int dy) const { return int8_t(block[artwork::kLensTableAt + size_t(dx) * 80 + size_t(dy)]); }
  std::vector<uint8_t> block;
};

TEST_F(ShippedArtwork, TheLensHasItsShapeAndItsTellingRows) {
  std::vector<int> across, edge;
  for (int dy = 0; dy < 80; dy += 5) across.push_back(Lens(32, dy));
  for (int dy = 35; dy <= 45; dy += 5) edge.push_back(Lens(0, dy));
  EXPECT_EQ(across, (std::vector<int>{0, 0, 11, 7, 4, 2, 1, 0, 0, 0, 1, 2, 4, 7, 11, 0}));
  EXPECT_EQ(edge, (std::vector<int>{19, 17, 19}));
  int ring_zeros = 0;
  for (int dx = 0; dx < 80; ++dx)
    for (int dy = 0; dy < 80; ++dy) {
      const double r = std::hypot(dx - 39.5, dy - 39.5);
      const int d = Lens(dx, dy);
      ASSERT_GE(d, 0);
      ASSERT_LE(d, 20);
      if (r < 8 || r > 40) {
        EXPECT_EQ(d, 0) << dx << "," << dy;
      }
      if (r > 12 && r < 33) {
        EXPECT_GT(d, 0) << dx << "," << dy;
      }
      if (r > 33 && r <= 40 && d == 0) ++ring_zeros;
    }
  EXPECT_GT(ring_zeros, 0);  // the uneven part of the rim
}

TEST_F(ShippedArtwork, LettersAndGlyphsAreWholeImageRecords) {
  size_t at = artwork::kLettersAt;
  for (uint16_t width : artwork::kLetterWidths) {
    EXPECT_EQ(block[at] | block[at + 1] << 8, width);
    EXPECT_EQ(block[at + 2] | block[at + 3] << 8, artwork::kLetterHeight);
    at += 4 + size_t(width) * artwork::kLetterHeight;
  }
  EXPECT_EQ(at, artwork::kScenePaletteAt);
  for (int g = 0; g < artwork::kGlyphCount; ++g) {
    const size_t glyph = artwork::kBigFontAt + size_t(g) * artwork::kGlyphRecordBytes;
    ASSERT_EQ(block[glyph] | block[glyph + 1] << 8, 16);
    ASSERT_EQ(block[glyph + 2] | block[glyph + 3] << 8, 20);
  }
  // Drawn glyphs use the lettering colours only; the space is empty.
  const size_t z = artwork::kBigFontAt + size_t('Z' - 32) * artwork::kGlyphRecordBytes + 4;
  int drawn = 0;
  for (size_t i = 0; i < 320; ++i) {
    EXPECT_TRUE(block[z + i] == 0 || block[z + i] >= artwork::kFirstLetteringColour);
    drawn += block[z + i] != 0;
  }
  EXPECT_GT(drawn, 40);
  const size_t space = artwork::kBigFontAt + 4;
  EXPECT_TRUE(
      std::all_of(block.begin() + long(space), block.begin() + long(space + 320), [](uint8_t p) { return p == 0; }));
}

// A parameter a person changes changes the artwork: a narrower outline leaves more of the rim at 0.
TEST(ArtworkGenerator, TheLensOutlineIsAParameter) {
  zebartwork::Parameters p;
  auto zeros = [](const std::vector<int8_t>& t) { return std::count(t.begin(), t.end(), 0); };
  const long wide = zeros(zebartwork::LensTableFor(p));
  p.lens_half_height = 30;
  EXPECT_GT(zeros(zebartwork::LensTableFor(p)), wide);
}

}  // namespace
