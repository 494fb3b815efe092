/*
 * Brings the text screen to a known state after a mode change, leaving the palette in WorkPalette.
 */
#include "program/services/text_display.h"

#include "program/display/display.h"
#include "program/services/text_font.h"
#include "program/services/scroll.h"
#include "program/bank/settings.h"

void PrepareTextDisplay() {
  BuildTextPalette();
  SetTextFont();
  HideCursor();
  ResetScroll();
}

void BuildTextPalette() {
  // The stored text palette: the EGA's 64 colours, each component 21 * (2 * primary + secondary).
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      int value = 0;
      if (i < 64) {
        // Colour 20 has the primary bit of red and the secondary bit of green, giving 42, 21, 0.
        int primary = (i >> (2 - c)) & 1;
        int secondary = (i >> (5 - c)) & 1;
        value = 21 * (2 * primary + secondary);
        // Brightness 7 leaves the value as it is, and 3 halves it. Entries from 64 on stay black.
        value = value * (Brightness + 1) / 8;
        if (value > 63) value = 63;
      }
      WorkPalette[i * 3 + c] = uint8_t(value);
    }
  }
}
