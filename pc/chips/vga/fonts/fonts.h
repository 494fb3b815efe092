// The ROM fonts: code page 437, our own glyphs, complete for all 256 characters.
#pragma once
#include <cstdint>

namespace pc::fonts {

// The text-mode font. The line and block characters C0h-DFh run to column 7, which the VGA copies into
// the ninth dot of a 9-dot cell; every other glyph leaves its ninth dot dark.
const uint8_t* Font8x16();  // 256 glyphs of 16 rows, one byte a row, bit 7 leftmost
const uint8_t* Font8x8();   // 256 glyphs of 8 rows, for characters the BIOS draws in graphics modes

}  // namespace pc::fonts
