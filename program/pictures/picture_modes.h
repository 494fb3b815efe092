// The picture modes and the decoder's output in them: set by SelectPictureMode once the decoder knows
// the picture's size.
#pragma once
#include <cstdint>

extern bool GifPlanarOutput;     // plane by plane into the unchained mode, else linear
extern bool GifReduce;           // keep only the even columns of the even rows
extern uint8_t GifColumnToggle;  // flipped for every pixel while reducing; a pixel is kept when it is 0
extern bool GifRowSkip;          // the row being decoded is dropped
extern uint16_t GifRowCounter;   // kept pixels left in the row
