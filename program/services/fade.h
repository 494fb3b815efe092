// Waiting out a fade: the screen sets FadeStep, the timer handler moves FadeLevel, and these show each
// level it reaches until the fade is over.
#pragma once
#include <cstdint>

// Starts a fade by step and shows each level the timer brings FadeLevel to, until the timer ends it.
void FadeAndWait(int16_t step);
// The same with a chore after every level shown (dropping keys typed meanwhile). This wait ends as
// soon as FadeLevel stands at the end the fade goes to: a screen already there shows it once and goes
// on, instead of waiting for the tick that ends a fade with nothing left to do.
void FadeAndWait(int16_t step, void (*after_each_level)());
