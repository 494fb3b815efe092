// Placeholder until the fonts land; delete this file when drawing the real glyphs.
#include "pc/fonts/fonts.h"

namespace pc::fonts {
namespace {
uint8_t blank[256 * 16] = {};
}
const uint8_t* Font8x16() { return blank; }
const uint8_t* Font8x8() { return blank; }
}  // namespace pc::fonts
