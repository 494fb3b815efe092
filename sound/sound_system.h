// The sound system's face at start-up and shut-down, and the numbered sound effects. The digital sound
// (Sound Blaster, sample store, modules) is not in this build: SoundInit finds no card it can drive, as on a
// machine without one, so the effects stay off and only the AdLib music plays.
#pragma once
#include <cstdint>

extern bool SoundCardActive;  // the Sound Blaster was initialised
extern bool SoundEffectsOn;   // the whole digital sound system runs
extern uint8_t EffectLevel;   // 0..64: the volume effects start with, 4 x EffectVolume

void ResetSoundSettings();
void SoundInit();
void SoundShutdown();
void ApplyEffectVolume();
void PlaySoundEffect(uint16_t number);
