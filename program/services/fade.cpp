/*
 * Shows a fade by polling FadeLevel and FadeStep, which the timer handler changes at interrupt
 * time.
 */
#include "program/services/fade.h"

#include "program/display/display.h"
#include "program/common/state.h"

void FadeAndWait(int16_t step) {
  FadeStep = step;
  while (FadeStep != 0) SetBrightness(uint8_t(FadeLevel));
}

void FadeAndWait(int16_t step, void (*after_each_level)()) {
  // These are the limits at which TimerTick clamps FadeLevel.
  const int16_t end = step < 0 ? 2 : 64;
  FadeStep = step;
  do {
    SetBrightness(uint8_t(FadeLevel));
    after_each_level();
  } while (FadeLevel != end);
}
