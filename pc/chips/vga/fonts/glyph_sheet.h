// Glyphs are drawn as pictures, eight to a band: a label line naming the codes, then one line per pixel
// row holding the eight glyphs' rows side by side, '#' lit and '.' dark, bit 7 leftmost.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace pc::fonts::detail {

inline constexpr int kGlyphsPerBand = 8;

// Runs at compile time, so a mistyped picture stops the build instead of showing a wrong glyph.
template <int kHeight, int kCount>
consteval std::array<uint8_t, kHeight * kCount> ParseGlyphSheet(std::string_view sheet) {
  static_assert(kCount % kGlyphsPerBand == 0);
  std::array<uint8_t, kHeight * kCount> out{};
  constexpr size_t kRowLength = kGlyphsPerBand * 9 - 1;
  int pixel_rows = 0;
  size_t at = 0;
  while (at < sheet.size()) {
    size_t end = sheet.find('\n', at);
    if (end == std::string_view::npos) end = sheet.size();
    std::string_view line = sheet.substr(at, end - at);
    at = end + 1;
    if (line.empty() || (line[0] != '.' && line[0] != '#')) continue;  // a label line
    if (line.size() != kRowLength) throw "a pixel row holds eight glyph rows of 8 pixels, one space apart";
    int band = pixel_rows / kHeight, y = pixel_rows % kHeight;
    for (int g = 0; g < kGlyphsPerBand; ++g) {
      int glyph = band * kGlyphsPerBand + g;
      if (glyph >= kCount) throw "more pixel rows than glyphs";
      uint8_t bits = 0;
      for (int x = 0; x < 8; ++x) {
        char ch = line[g * 9 + x];
        if (ch == '#') bits |= uint8_t(0x80 >> x);
        else if (ch != '.') throw "pixels are '#' or '.'";
      }
      if (g + 1 < kGlyphsPerBand && line[g * 9 + 8] != ' ') throw "glyph rows are one space apart";
      out[glyph * kHeight + y] = bits;
    }
    ++pixel_rows;
  }
  if (pixel_rows != kCount / kGlyphsPerBand * kHeight) throw "the sheet lacks pixel rows";
  return out;
}

extern const std::array<uint8_t, 128 * 16> kFont8x16Lower;  // 00h-7Fh
extern const std::array<uint8_t, 128 * 16> kFont8x16Upper;  // 80h-FFh
extern const std::array<uint8_t, 256 * 8> kFont8x8;

}  // namespace pc::fonts::detail
