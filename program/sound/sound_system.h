// The sound system's face at start-up and shut-down, and the numbered sound effects: 1..15 built into the
// issue's effects area, 16 and up loaded on demand from offsets that menu records and viewer items name.
#pragma once
#include <array>
#include <cstdint>

#include "program/sound/samples.h"

extern bool SoundCardActive;  // the Sound Blaster was initialised
extern bool SoundEffectsOn;   // the whole digital sound system runs
extern uint8_t EffectLevel;   // 0..64: the volume effects start with, 4 x EffectVolume

constexpr int kBuiltInEffects = 15;
constexpr int kCachedEffects = 128;
constexpr int kEffectCount = kBuiltInEffects + kCachedEffects;
// Effect n is Effects[n - 1]; nil until loaded.
extern std::array<SampleHandle*, kEffectCount> Effects;
extern uint16_t CachedEffectCount;

void ResetSoundSettings();
void SoundInit();
void SoundShutdown();
void ApplyEffectVolume();
void PlaySoundEffect(uint16_t number);
// Stops every voice still playing effect n.
void StopSoundEffect(uint16_t number);
// The number of the effect stored at this data bank offset, read from the bank the first time.
uint16_t LoadSoundEffect(uint32_t offset);
