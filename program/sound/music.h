// Music control: the tune table, which tune plays when, the reader's music volume applied to the
// player, and the change to the next tune when one has played through. The sound system's start and its
// effects are in sound_system.h.
#pragma once
#include <cstdint>

#include "pc/core/memory.h"

extern bool TuneChangePending;
// The 20480 bytes an AdLib tune is read into before it plays.
constexpr uint16_t kTuneBufferBytes = 20480;
extern pc::FarPtr TuneBuffer;

void ApplyMusicVolume();
void PlayTuneEntry(uint16_t index);
void PlayCurrentTune();
void PlayOpeningTune();
void PlayClosingTune();
void NextTune();
void BeginTuneChange();

// The player's tick ends a fade with a tune change pending: the next tune reads the data bank, which must
// not happen inside the timer interrupt while the program may be using the file, so it starts at the next
// moment the machine passes time, outside the interrupt.
void StartNextTuneSoon();
