// The builder's picture import: GIF and PNG files in, GIFs of the form the engine shows out.
#ifdef ZEB_WITH_BUILDER
#include <png.h>

#include <cstring>

#include "support/build_fixture.h"
#include "gif_files.h"
#include "picture_fixture.h"
#include "tools/zeb-build/engine_gif_check.h"
#include "tools/zeb-build/picture_import.h"

namespace {

using giftest::GifRecipe;

// A truecolour PNG: soft gradients, more colours than a palette holds.
std::string Png(int width, int height) {
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
      p[0] = uint8_t(x * 255 / width);
      p[1] = uint8_t(y * 255 / height);
      p[2] = uint8_t((x + y) & 0xFF);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(width);
  image.height = uint32_t(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr));
  out.resize(size);
  return out;
}

std::string AsString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::vector<uint8_t> Import(const std::string& bytes, zebbuild::Problems& problems) {
  std::vector<uint8_t> out;
  zebbuild::ImportPicture(bytes, "art/pic.png", {"issue.toml", 7, 0}, problems, out);
  return out;
}

TEST(PictureImport, PngBecomesAGifTheEngineShows) {
  for (auto [w, h] : {std::pair{320, 200}, std::pair{320, 240}, std::pair{640, 480}}) {
    zebbuild::Problems problems;
    std::vector<uint8_t> gif = Import(Png(w, h), problems);
    ASSERT_FALSE(problems.Failed()) << problems.Text();
    EXPECT_TRUE(zebbuild::IsEngineGif(gif));
    int rw = 0, rh = 0;
    std::vector<uint8_t> pixels = giftest::ReferenceDecode(gif, &rw, &rh);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    ASSERT_EQ(pixels.size(), size_t(w) * h);
  }
}

TEST(PictureImport, OneColourPictureStillGetsTheFullTable) {
  std::vector<uint8_t> gif = zebbuild::ConvertToEngineGif(std::vector<uint8_t>(320 * 200 * 4, 0x80), 320, 200);
  EXPECT_TRUE(zebbuild::IsEngineGif(gif));
  std::vector<uint8_t> pixels = giftest::ReferenceDecode(gif);
  ASSERT_EQ(pixels.size(), 320u * 200u);
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), pixels[0]), long(pixels.size()));
}

TEST(PictureImport, GifInTheEnginesFormIsKeptByteForByte) {
  GifRecipe recipe;
  recipe.pixels = giftest::NoisePixels(320, 200, 3);
  std::vector<uint8_t> gif = giftest::EncodeGif(recipe);
  zebbuild::Problems problems;
  EXPECT_EQ(Import(AsString(gif), problems), gif);
  EXPECT_FALSE(problems.Failed());
}

TEST(PictureImport, OtherGifsAreConvertedWithTheirColours) {
  GifRecipe interlaced;
  interlaced.pixels = giftest::BandPixels(320, 240, 1);
  interlaced.height = 240;
  for (uint8_t& p : interlaced.pixels) p &= 15;
  interlaced.colour_bits = 4;
  interlaced.min_code_size = 4;
  interlaced.signature = "GIF89a";
  std::vector<uint8_t> source = giftest::EncodeGif(interlaced);
  zebbuild::Problems problems;
  std::vector<uint8_t> gif = Import(AsString(source), problems);
  ASSERT_FALSE(problems.Failed()) << problems.Text();
  EXPECT_TRUE(zebbuild::IsEngineGif(gif));
  std::vector<uint8_t> before = giftest::ReferenceDecode(source), after = giftest::ReferenceDecode(gif);
  ASSERT_EQ(after.size(), before.size());
  // Sixteen colours fit any palette: each source colour keeps one index of its own.
  std::vector<int> index_of(16, -1);
  for (size_t i = 0; i < before.size(); ++i) {
    if (index_of[before[i]] < 0) index_of[before[i]] = after[i];
    ASSERT_EQ(index_of[before[i]], after[i]) << "pixel " << i;
  }
}

TEST(PictureImport, WrongSizeAndWrongFileAreErrorsThatNameTheFile) {
  zebbuild::Problems problems;
  EXPECT_TRUE(Import(Png(300, 200), problems).empty());
  ASSERT_EQ(problems.Lines().size(), 1u);
  EXPECT_NE(problems.Lines()[0].find("issue.toml:7"), std::string::npos) << problems.Lines()[0];
  EXPECT_NE(problems.Lines()[0].find("'art/pic.png' is 300x200 pixels"), std::string::npos) << problems.Lines()[0];
  EXPECT_NE(problems.Lines()[0].find("320x200, 320x240 or 640x480"), std::string::npos);
  EXPECT_TRUE(Import("BM not a picture", problems).empty());
  EXPECT_TRUE(Import(std::string("\x89PNG\r\n\x1a\n", 8) + "broken", problems).empty());
  EXPECT_EQ(problems.ErrorCount(), 3u);
}

TEST(PictureImport, BuilderStoresPngsAsGifsAndRejectsOtherSizes) {
  zebbuild::IssueFolder folder("pictures");
  folder.Write("title.png", Png(640, 480));
  folder.Write("small.png", Png(100, 100));
  std::string manifest = zebbuild::kSmallIssue;
  manifest.insert(manifest.find("[menu]"), "title_picture = \"title.png\"\nclosing_picture = \"small.png\"\n");
  zebbuild::Problems problems;
  EXPECT_EQ(folder.Build(manifest, problems), 1);
  ASSERT_EQ(problems.ErrorCount(), 1u) << problems.Text();
  EXPECT_NE(problems.Text().find("'small.png' is 100x100 pixels"), std::string::npos) << problems.Text();

  manifest.replace(manifest.find("small.png"), 9, "title.png");
  zebbuild::Problems fine;
  ASSERT_EQ(folder.Build(manifest, fine), 0) << fine.Text();
  std::vector<uint8_t> issue = folder.Read("issue");
  // The stored picture is the first GIF in the bank, whole, as its size says.
  auto at = std::search(issue.begin(), issue.end(), std::begin("GIF87a"), std::end("GIF87a") - 1);
  ASSERT_NE(at, issue.end());
  std::vector<uint8_t> stored(at, issue.end());
  int w = 0, h = 0;
  EXPECT_EQ(giftest::ReferenceDecode(stored, &w, &h).size(), 640u * 480u);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

// Image descriptors that give a size of nothing or of four billion pixels are named, not obeyed.
TEST(PictureImport, DamagedImageSizesAreErrorsNotCrashes) {
  GifRecipe good;
  good.pixels = giftest::NoisePixels(320, 200, 5);
  const std::vector<uint8_t> gif = giftest::EncodeGif(good);
  const size_t descriptor = 13 + 768;
  for (auto [w, h] : {std::pair{0, 0}, std::pair{65535, 65535}, std::pair{320, 0}}) {
    std::vector<uint8_t> damaged = gif;
    damaged[descriptor + 5] = uint8_t(w), damaged[descriptor + 6] = uint8_t(w >> 8);
    damaged[descriptor + 7] = uint8_t(h), damaged[descriptor + 8] = uint8_t(h >> 8);
    zebbuild::Problems problems;
    EXPECT_TRUE(Import(AsString(damaged), problems).empty()) << w << "x" << h;
    ASSERT_EQ(problems.ErrorCount(), 1u) << problems.Text();
    EXPECT_NE(problems.Text().find("'art/pic.png'"), std::string::npos) << problems.Text();
  }
}

// A GIF that looks like the engine's form but that the engine's decoder would stop on is converted, and
// whatever is stored, the engine's decoder reads.
TEST(PictureImport, GifsTheEngineWouldNotReadAreConverted) {
  GifRecipe no_end;
  no_end.pixels = giftest::NoisePixels(320, 200, 9);
  no_end.end_code = false;
  std::vector<uint8_t> unterminated = giftest::EncodeGif(no_end);
  ASSERT_TRUE(zebbuild::IsEngineGif(unterminated));
  ASSERT_FALSE(zebbuild::EngineGifProblem(unterminated).empty()) << "the fixture must be one the engine refuses";

  // The same picture with a local colour table behind the global one: giflib shows the local colours.
  GifRecipe plain;
  plain.pixels = giftest::NoisePixels(320, 200, 11, 16);
  std::vector<uint8_t> local = giftest::EncodeGif(plain);
  const size_t descriptor = 13 + 768;
  local[descriptor + 9] = 0x87;
  std::vector<uint8_t> table(768);
  for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(255 - i % 256);
  local.insert(local.begin() + long(descriptor + 10), table.begin(), table.end());
  ASSERT_FALSE(giftest::ReferenceDecode(local).empty());

  for (const auto& source : {unterminated, local}) {
    zebbuild::Problems problems;
    std::vector<uint8_t> stored = Import(AsString(source), problems);
    ASSERT_FALSE(problems.Failed()) << problems.Text();
    EXPECT_NE(stored, source);
    EXPECT_TRUE(zebbuild::IsEngineGif(stored));
    EXPECT_EQ(zebbuild::EngineGifProblem(stored), "");
  }
}

}  // namespace
#endif
