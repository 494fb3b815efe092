// The reader's settings, as the options menu keeps them and the other modules apply them.
#pragma once
#include <cstdint>

extern uint8_t MusicVolume;   // 0..16
extern uint8_t EffectVolume;  // 0..16
extern int16_t CurrentTune;
extern bool AutoNextTune;
extern bool MouseSupport;
extern int16_t Brightness;  // 0..15: the text palette is scaled by (Brightness + 1) / 8
extern int16_t TextFont;    // 0..11
extern bool OptionsLocked;  // until the settings have been loaded
