// The ROM fonts: code page 437, our own glyphs, complete for all 256 characters.
#pragma once
#include <cstdint>

namespace pc::fonts {

const uint8_t* Font8x16();  // 256 glyphs of 16 rows, one byte a row, bit 7 leftmost
const uint8_t* Font8x8();   // 256 glyphs of 8 rows

}  // namespace pc::fonts
