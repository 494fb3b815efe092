/*
 * Serves both fonts as flat glyph tables, joining the 8x16 font's two halves once, on first call.
 */
#include "pc/chips/vga/fonts/fonts.h"

#include <algorithm>

#include "pc/chips/vga/fonts/glyph_sheet.h"

namespace pc::fonts {

const uint8_t* Font8x16() {
  static const std::array<uint8_t, 256 * 16> font = [] {
    std::array<uint8_t, 256 * 16> f{};
    std::copy(detail::kFont8x16Lower.begin(), detail::kFont8x16Lower.end(), f.begin());
    // Character 80h starts at byte 128 * 16 = 2048, straight after 7Fh's last row.
    std::copy(detail::kFont8x16Upper.begin(), detail::kFont8x16Upper.end(), f.begin() + 128 * 16);
    return f;
  }();
  return font.data();
}

const uint8_t* Font8x8() { return detail::kFont8x8.data(); }

}  // namespace pc::fonts
