// Text fonts drawn as glyph pictures (".font" files): eight glyphs to a band, a label line naming the
// codes, then sixteen pixel rows of the eight glyphs side by side, '#' lit and '.' dark, one space
// between glyphs. Lines starting with ';' are comments. 32 bands give the 256 glyphs of a font.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zeb-build/problems.h"

namespace zebbuild {

constexpr size_t kGlyphFontBytes = 4096;

// The 4096 bytes of the font (16 a glyph, bit 7 leftmost); every mistake is reported with its line.
std::vector<uint8_t> ImportGlyphFont(std::string_view text, const std::string& file, Problems& problems);

}  // namespace zebbuild
