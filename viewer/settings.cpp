#include "viewer/settings.h"

// Until the stored settings are loaded: Brightness 7 leaves the palette as stored.
uint8_t MusicVolume = 12;
uint8_t EffectVolume = 12;
int16_t CurrentTune = 0;
bool AutoNextTune = false;
bool MouseSupport = false;
int16_t Brightness = 7;
int16_t TextFont = 0;
bool OptionsLocked = true;
