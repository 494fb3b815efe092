// GIF files for the decoder's tests, written by our own LZW encoder so that a test can place clear
// codes, sub-block lengths and table growth where it wants them; and giflib's decode of them, the
// independent reference the decoder is held to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace giftest {

struct GifRecipe {
  int width = 320;
  int height = 200;
  std::vector<uint8_t> pixels;   // width * height palette indices
  std::vector<uint8_t> palette;  // 8-bit RGB, 3 << colour_bits bytes; empty: a test palette
  int colour_bits = 8;           // global table of 2^colour_bits entries
  int min_code_size = 8;
  std::string signature = "GIF87a";
  bool global_table = true;
  bool interlaced = false;
  bool clear_when_full = false;         // a clear at 4096 entries; otherwise the full table is kept
  std::vector<size_t> clear_before;     // pixel indices before which a clear code is sent
  std::vector<size_t> length_bytes_at;  // file offsets that must hold a sub-block length byte
  bool end_code = true;
  std::vector<uint8_t> before_image;  // bytes between the colour table and the image descriptor
};

// The whole file.
std::vector<uint8_t> EncodeGif(const GifRecipe& recipe);

// The file offsets of every sub-block length byte of the image data (the terminator included).
std::vector<size_t> LengthBytes(const std::vector<uint8_t>& file);

// The palette the tests use when a recipe names none: entry i has a colour of its own even at 6 bits.
std::vector<uint8_t> TestPalette(int colour_bits);

// The codes and code sizes an encode used, to check that a file reaches what a test is about.
struct EncodeStats {
  int max_code_size = 0;
  int clears = 0;
  bool table_filled = false;
};
EncodeStats LastEncodeStats();

// giflib's decode: the first image's pixels, or empty when giflib refuses the file.
std::vector<uint8_t> ReferenceDecode(const std::vector<uint8_t>& file, int* width = nullptr, int* height = nullptr);

// Pictures to encode: noise is hard to compress (long files, full tables), stripes compress well.
std::vector<uint8_t> NoisePixels(int width, int height, uint32_t seed, int colours = 256);
std::vector<uint8_t> BandPixels(int width, int height, uint32_t seed);

}  // namespace giftest
