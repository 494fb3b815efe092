#include "tools/zeb-build/font_import.h"

namespace zebbuild {

namespace {
constexpr int kPerBand = 8, kRows = 16, kGlyphs = 256;
constexpr size_t kRowLength = kPerBand * 9 - 1;
}  // namespace

std::vector<uint8_t> ImportGlyphFont(std::string_view text, const std::string& file, Problems& problems) {
  std::vector<uint8_t> font(kGlyphFontBytes, 0);
  int pixel_rows = 0, line_number = 0;
  size_t at = 0;
  bool failed = false;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || (line[0] != '.' && line[0] != '#')) continue;  // a label or a comment
    Where where{file, line_number, 0};
    if (line.size() != kRowLength) {
      problems.Error(where, "a pixel row holds eight glyph rows of 8 pixels, one space apart (" +
                                std::to_string(kRowLength) + " characters), this one has " +
                                std::to_string(line.size()));
      failed = true;
      ++pixel_rows;
      continue;
    }
    int band = pixel_rows / kRows, y = pixel_rows % kRows;
    if (band >= kGlyphs / kPerBand) {
      problems.Error(where, "more pixel rows than 256 glyphs need: a font has 32 bands of 16 rows");
      return {};
    }
    for (int g = 0; g < kPerBand; ++g) {
      uint8_t bits = 0;
      for (int x = 0; x < 8; ++x) {
        char ch = line[size_t(g * 9 + x)];
        if (ch == '#') {
          bits = uint8_t(bits | (0x80 >> x));
        } else if (ch != '.') {
          problems.Error(Where{file, line_number, g * 9 + x + 1}, "pixels are '#' (lit) or '.' (dark)");
          failed = true;
        }
      }
      if (g + 1 < kPerBand && line[size_t(g * 9 + 8)] != ' ') {
        problems.Error(Where{file, line_number, g * 9 + 9}, "glyph rows are one space apart");
        failed = true;
      }
      font[size_t((band * kPerBand + g) * kRows + y)] = bits;
    }
    ++pixel_rows;
  }
  if (pixel_rows != kGlyphs / kPerBand * kRows) {
    problems.Error(Where{file, 0, 0}, "the font has " + std::to_string(pixel_rows) +
                                          " pixel rows; 256 glyphs of 16 rows need 512 (32 bands of 16)");
    return {};
  }
  if (failed) return {};
  return font;
}

}  // namespace zebbuild
