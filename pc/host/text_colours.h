// The colours a terminal or a piece of ANSI art asks for, brought to the sixteen of the text screen, so a
// program's output and the art an issue carries come out alike.
#pragma once
#include <cstdint>

namespace pc::text_colours {

// SGR colour numbers run black, red, green, yellow, blue, magenta, cyan, white; the adapter's order is
// blue, green, red as bits 0..2.
constexpr uint8_t kAnsiToText[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Adapter order: bits 0..2 are blue, green, red; bit 3 is bright.
uint8_t NearestTextColour(int red, int green, int blue);
// An entry of the 256-colour table of today's terminals: the sixteen colours, a 6x6x6 cube, 24 greys.
uint8_t TextColourOf256(int index);

}  // namespace pc::text_colours
