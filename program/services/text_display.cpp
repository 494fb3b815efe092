#include "program/services/text_display.h"

#include "program/display/display.h"
#include "program/options/text_font.h"
#include "program/services/scroll.h"
#include "program/shell/shell.h"

void PrepareTextDisplay() {
  BuildTextPalette();
  SetTextFont();
  HideCursor();
  ResetScroll();
}
