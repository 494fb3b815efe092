// The colours a child's terminal asks for, brought to the sixteen of the text screen.
#pragma once
#include <cstdint>

namespace pc::dos::child {

// Adapter order: bits 0..2 are blue, green, red; bit 3 is bright.
uint8_t NearestTextColour(int red, int green, int blue);
// An entry of the 256-colour table of today's terminals: the sixteen colours, a 6x6x6 cube, 24 greys.
uint8_t TextColourOf256(int index);

}  // namespace pc::dos::child
