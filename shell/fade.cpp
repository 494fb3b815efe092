#include "display/display.h"
#include "shell/shell.h"

void FadeAndWait(int16_t step) {
  FadeStep = step;
  while (FadeStep != 0) SetBrightness(uint8_t(FadeLevel));
}
