// The decoder against giflib on files made to reach every path of the reader and the string table.
#include <functional>

#include "pc/host/guarded_memory.h"

#include "picture_fixture.h"

namespace {

using giftest::GifRecipe;
using picturetest::Difference;
using picturetest::PictureTest;

constexpr size_t kChunk = 32756;

struct ExactCase {
  const char* name;
  std::function<GifRecipe()> make;
  pc::vga::DisplayMode mode;
  std::function<void(const std::vector<uint8_t>& file)> check_file = nullptr;
};

void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.name; }

GifRecipe Recipe(int w, int h, std::vector<uint8_t> px) {
  GifRecipe s;
  s.width = w;
  s.height = h;
  s.pixels = std::move(px);
  return s;
}

// A length byte whose block runs over the offset.
bool BlockStraddles(const std::vector<uint8_t>& file, size_t offset) {
  for (size_t at : giftest::LengthBytes(file)) {
    if (at < offset && at + file[at] >= offset) return true;
  }
  return false;
}

bool HasLengthByteAt(const std::vector<uint8_t>& file, size_t offset) {
  for (size_t at : giftest::LengthBytes(file)) {
    if (at == offset) return true;
  }
  return false;
}

const ExactCase kExactCases[] = {
    {"noise_320x200_full_table_kept", [] { return Recipe(320, 200, giftest::NoisePixels(320, 200, 1)); },
     pc::vga::DisplayMode::kMode13h,
     [](const std::vector<uint8_t>& f) {
       EXPECT_EQ(giftest::LastEncodeStats().max_code_size, 12);
       EXPECT_TRUE(giftest::LastEncodeStats().table_filled);
       EXPECT_TRUE(BlockStraddles(f, kChunk)) << "a sub-block runs over the first chunk's end";
     }},
    {"noise_320x200_clear_when_full",
     [] {
       GifRecipe s = Recipe(320, 200, giftest::NoisePixels(320, 200, 2));
       s.clear_when_full = true;
       return s;
     },
     pc::vga::DisplayMode::kMode13h,
     [](const std::vector<uint8_t>&) { EXPECT_GE(giftest::LastEncodeStats().clears, 5); }},
    {"bands_with_clears_at_every_code_size",
     [] {
       GifRecipe s = Recipe(320, 200, giftest::BandPixels(320, 200, 3));
       s.clear_before = {1, 2, 700, 4000, 4001, 20000, 63999};
       return s;
     },
     pc::vga::DisplayMode::kMode13h},
    {"length_byte_last_in_first_and_second_chunk",
     [] {
       GifRecipe s = Recipe(320, 200, giftest::NoisePixels(320, 200, 4));
       s.length_bytes_at = {kChunk - 1, 2 * kChunk - 1};
       return s;
     },
     pc::vga::DisplayMode::kMode13h,
     [](const std::vector<uint8_t>& f) {
       EXPECT_TRUE(HasLengthByteAt(f, kChunk - 1));
       EXPECT_TRUE(HasLengthByteAt(f, 2 * kChunk - 1));
     }},
    {"length_byte_first_in_second_chunk",
     [] {
       GifRecipe s = Recipe(320, 200, giftest::NoisePixels(320, 200, 5));
       s.length_bytes_at = {kChunk};
       return s;
     },
     pc::vga::DisplayMode::kMode13h, [](const std::vector<uint8_t>& f) { EXPECT_TRUE(HasLengthByteAt(f, kChunk)); }},
    {"gif89a_four_colours",
     [] {
       GifRecipe s = Recipe(320, 200, giftest::NoisePixels(320, 200, 6, 4));
       s.signature = "GIF89a";
       s.colour_bits = 2;
       s.min_code_size = 2;
       return s;
     },
     pc::vga::DisplayMode::kMode13h},
    {"sixteen_colours_bands",
     [] {
       std::vector<uint8_t> px = giftest::BandPixels(320, 200, 7);
       for (uint8_t& p : px) p &= 15;
       GifRecipe s = Recipe(320, 200, px);
       s.colour_bits = 4;
       s.min_code_size = 4;
       return s;
     },
     pc::vga::DisplayMode::kMode13h},
    {"unchained_320x240", [] { return Recipe(320, 240, giftest::NoisePixels(320, 240, 8)); },
     pc::vga::DisplayMode::kModeX},
    {"vesa_640x480_across_five_windows", [] { return Recipe(640, 480, giftest::NoisePixels(640, 480, 9)); },
     pc::vga::DisplayMode::kVesa},
    {"vesa_short_string_that_ends_at_a_window_end",
     [] {
       // After the clear, one colour makes strings of 1, 2, 3... pixels, each the one before and a pixel
       // more: the 8 pixels of the one before the ninth end at the window's end, and the pixels after
       // them differ, so that they show where they land.
       std::vector<uint8_t> px = giftest::NoisePixels(640, 480, 15);
       std::fill(px.begin(), px.begin() + 65536, uint8_t(7));
       GifRecipe s = Recipe(640, 480, px);
       s.clear_before = {65536 - 44};
       return s;
     },
     pc::vga::DisplayMode::kVesa},
    {"unchained_long_strings_across_rows", [] { return Recipe(320, 240, giftest::BandPixels(320, 240, 14)); },
     pc::vga::DisplayMode::kModeX},
};

class ExactTest : public PictureTest, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(ExactTest, DecodesPixelForPixelAsGiflibDoes) {
  const ExactCase& c = GetParam();
  GifRecipe recipe = c.make();
  std::vector<uint8_t> file = giftest::EncodeGif(recipe);
  if (c.check_file) c.check_file(file);
  std::vector<uint8_t> reference = giftest::ReferenceDecode(file);
  ASSERT_EQ(reference, recipe.pixels) << "the test's encoder and giflib disagree";
  ASSERT_EQ(Decode(file), GifOk);
  EXPECT_EQ(pc::vga::CurrentMode(), c.mode);
  int w = 0, h = 0;
  std::vector<int> shown = ShownIndices(&w, &h, 1 << recipe.colour_bits);
  EXPECT_EQ(w, recipe.width);
  EXPECT_EQ(h, recipe.height);
  EXPECT_EQ(Difference(shown, AsInts(reference)), "");
}

INSTANTIATE_TEST_SUITE_P(Files, ExactTest, ::testing::ValuesIn(kExactCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureTest, CodeSizeGrowsToTwelveAndStartsAgainAfterAClear) {
  // Noise fills the table within the first picture rows; a clear then starts again at nine bits. A
  // decoder that kept the wide codes would lose its place right after the clear.
  GifRecipe recipe = Recipe(320, 200, giftest::NoisePixels(320, 200, 10));
  recipe.clear_before = {5000, 30000};
  std::vector<uint8_t> file = giftest::EncodeGif(recipe);
  ASSERT_EQ(giftest::LastEncodeStats().max_code_size, 12);
  ASSERT_EQ(giftest::ReferenceDecode(file), recipe.pixels);
  ASSERT_EQ(Decode(file), GifOk);
  EXPECT_EQ(Difference(ShownIndices(), AsInts(recipe.pixels)), "");
}

TEST_F(PictureTest, HalvedPictureKeepsTheEvenColumnsOfTheEvenRows) {
  Boot("vesa=off");
  GifRecipe recipe = Recipe(640, 480, giftest::NoisePixels(640, 480, 11));
  std::vector<uint8_t> file = giftest::EncodeGif(recipe);
  ASSERT_EQ(Decode(file), GifOk);
  EXPECT_EQ(PictureMode, PictureModeUnchained);
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kModeX);
  int w = 0, h = 0;
  std::vector<int> shown = ShownIndices(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  EXPECT_EQ(Difference(shown, Halved(giftest::ReferenceDecode(file), 640, 480)), "");
}

// A host that cannot guard memory (a browser) decodes unchained pictures to the same pixels.
TEST_F(PictureTest, UnchainedPicturesAreTheSameOnAHostWithoutGuards) {
  pc::host::DoWithoutGuards(true);
  Boot("vesa=off");
  std::vector<uint8_t> tall = giftest::EncodeGif(Recipe(320, 240, giftest::BandPixels(320, 240, 16)));
  std::vector<uint8_t> wide = giftest::EncodeGif(Recipe(640, 480, giftest::NoisePixels(640, 480, 17)));
  std::vector<uint8_t> tall_pixels = giftest::ReferenceDecode(tall), wide_pixels = giftest::ReferenceDecode(wide);
  // The map mask is left on the last pixel's plane, 3: the window reads it, and shows column 319 of row 0
  // at offset 79 (column 638 of the halved picture's first row).
  uint8_t tall_result = Decode(tall);
  uint8_t tall_window = pc::Peek8(0xA000, 79);
  std::string tall_difference = Difference(ShownIndices(), AsInts(tall_pixels));
  uint8_t wide_result = Decode(wide);
  uint8_t wide_window = pc::Peek8(0xA000, 79);
  std::string wide_difference = Difference(ShownIndices(), Halved(wide_pixels, 640, 480));
  pc::host::DoWithoutGuards(false);
  EXPECT_EQ(tall_result, GifOk);
  EXPECT_EQ(tall_difference, "");
  EXPECT_EQ(tall_window, tall_pixels[319]);
  EXPECT_EQ(wide_result, GifOk);
  EXPECT_EQ(wide_difference, "");
  EXPECT_EQ(wide_window, wide_pixels[638]);
}

// Results that come before anything is drawn leave the text screen as it was.
struct RejectCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  uint8_t result;
};

std::vector<uint8_t> Small() { return giftest::EncodeGif(Recipe(320, 200, giftest::BandPixels(320, 200, 1))); }

const RejectCase kRejectCases[] = {
    {"bad_signature",
     [] {
       auto f = Small();
       f[4] = '8';
       return f;
     },
     GifBadFormat},
    {"no_global_table",
     [] {
       GifRecipe s = Recipe(320, 200, giftest::BandPixels(320, 200, 1));
       s.global_table = false;
       return giftest::EncodeGif(s);
     },
     GifBadFormat},
    {"interlaced",
     [] {
       GifRecipe s = Recipe(320, 200, giftest::BandPixels(320, 200, 1));
       s.interlaced = true;
       return giftest::EncodeGif(s);
     },
     GifBadFormat},
    {"code_size_beyond_eight",
     [] {
       auto f = Small();
       f[13 + 768 + 10] = 12;
       return f;
     },
     GifBadFormat},
    {"wider_than_640", [] { return giftest::EncodeGif(Recipe(800, 2, std::vector<uint8_t>(1600, 1))); }, GifBadSize},
    {"size_the_engine_cannot_show", [] { return giftest::EncodeGif(Recipe(320, 100, std::vector<uint8_t>(32000, 1))); },
     GifBadSize},
    {"extension_before_the_image",
     [] {
       GifRecipe s = Recipe(320, 200, giftest::BandPixels(320, 200, 1));
       s.before_image = {0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
       return giftest::EncodeGif(s);
     },
     GifBadSize},
    {"header_cut_short",
     [] {
       auto f = Small();
       f.resize(400);
       return f;
     },
     GifReadError},
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

class RejectTest : public PictureTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(RejectTest, GivesItsResultWithTheDisplayUnchanged) {
  EXPECT_EQ(Decode(GetParam().make()), GetParam().result);
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kText);
}

INSTANTIATE_TEST_SUITE_P(Files, RejectTest, ::testing::ValuesIn(kRejectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureTest, SizeZeroReadsNothing) {
  EXPECT_EQ(Decode(Small(), GifPaletteFirst, 0), GifEmpty);
  uint32_t position = 1;
  ASSERT_TRUE(pc::rt::FilePos(file_, &position));
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kText);
}

TEST_F(PictureTest, ReadsExactlyThePicturesBytes) {
  std::vector<uint8_t> file = Small();
  std::vector<uint8_t> two = file;
  two.insert(two.end(), file.begin(), file.end());
  ASSERT_EQ(Decode(two, GifPaletteFirst, int64_t(file.size())), GifOk);
  uint32_t position = 0;
  ASSERT_TRUE(pc::rt::FilePos(file_, &position));
  EXPECT_EQ(position, file.size());
}

TEST_F(PictureTest, ReadErrorStopsTheDecode) {
  std::vector<uint8_t> file = Small();
  if (file_.IsOpen()) pc::rt::Close(file_);
  ASSERT_TRUE(pc::rt::Reset(file_, WriteTemp(file), pc::rt::FileMode::kReadOnly));
  pc::rt::File closed = file_;
  pc::rt::Close(file_);
  EXPECT_EQ(DecodeGif(closed, uint32_t(file.size()), WorkBuffer, GifPaletteBlack), GifReadError);
}

// Pictures that lack their end, or are cut, or carry damaged codes, stop with a read error.
TEST_F(PictureTest, BrokenDataEndsWithAReadErrorAndNeverRunsAway) {
  GifRecipe no_end = Recipe(320, 200, giftest::NoisePixels(320, 200, 12));
  no_end.end_code = false;
  EXPECT_EQ(Decode(giftest::EncodeGif(no_end)), GifReadError);

  std::vector<uint8_t> whole = giftest::EncodeGif(Recipe(640, 480, giftest::NoisePixels(640, 480, 13)));
  std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(whole.size() / 2));
  EXPECT_EQ(Decode(cut), GifReadError);
  EXPECT_EQ(Decode(whole, GifPaletteFirst, int64_t(whole.size() + 5000)), GifOk)
      << "a stated size beyond the end of the file still finds the end code";

  // Codes that name entries not yet defined.
  std::vector<uint8_t> damaged = Small();
  for (size_t i = 13 + 768 + 12; i < damaged.size() - 2; i += 37) damaged[i] = uint8_t(damaged[i] ^ 0xFF);
  EXPECT_EQ(Decode(damaged), GifReadError);
}

TEST_F(PictureTest, PaletteOptionDecidesWhenTheColoursAreShown) {
  auto dac = [] {
    std::vector<uint8_t> v(768);
    pc::Out8(0x3C7, 0);
    for (uint8_t& b : v) b = pc::In8(0x3C9);
    return v;
  };
  std::vector<uint8_t> file = Small();
  std::vector<uint8_t> black(768, 0);
  std::vector<uint8_t> colours = giftest::TestPalette(8);
  for (uint8_t& c : colours) c >>= 2;
  ASSERT_EQ(Decode(file, GifPaletteBlack), GifOk);
  EXPECT_EQ(dac(), black);
  EXPECT_EQ(std::vector<uint8_t>(GifPalette.begin(), GifPalette.end()), colours);
  ASSERT_EQ(Decode(file, GifPaletteAtEnd), GifOk);
  EXPECT_EQ(dac(), colours);
  ASSERT_EQ(Decode(file, GifPaletteFirst), GifOk);
  EXPECT_EQ(dac(), colours);
}

}  // namespace
