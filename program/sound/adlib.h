// The AdLib tune player: finds the FM card, plays a tune held in memory from the 50 Hz timer tick with the
// tune's effects, and keeps a master volume that can fade. Music control hands it its tunes.
#pragma once
#include <array>
#include <cstdint>

#include "pc/core/memory.h"

// 0..64; the level every channel's volume is scaled by.
extern uint8_t MasterVolume;
// Set by music control: the player's tick does nothing while it is set, and the chip keeps its state.
extern bool TunePaused;
extern bool AdlibPresent;

void InstallTunePlayer();
// 0: playing; 1: no card; 2: the player is not installed.
int PlayTune(pc::FarPtr tune);
void StopTune();
bool TunePlaying();
void SetTuneVolume(uint8_t volume);
void FadeTune(uint8_t target, uint8_t speed_ticks);
void DetectAdlib();
void ResetAdlib();

// The tune table entry playing (-1: none, or a module), set by music control, and how many ticks of it
// have played: what a restart on new data needs to let the same tune go on where it was.
extern int16_t PlayingTuneEntry;
extern uint32_t TuneTicksPlayed;
// Plays the tune on, at once and silently in time, until it has played that many ticks.
void SkipTuneTicks(uint32_t ticks);

// The pieces the timer drives, for callers that step the player without an interrupt.
void TuneTick();
void SetChannelLevel(int channel, uint8_t volume);
void WriteAdlib(uint8_t reg, uint8_t value);

// The timer's divisor for a rate, as the player programs it: 1193080 div rate.
constexpr uint16_t TimerDivisorFor(uint16_t rate_hz) { return uint16_t(1193080u / rate_hz); }

// Frequency numbers of the notes 1..12 and the linear pitch the player slides in (344 units an octave).
constexpr std::array<uint16_t, 12> kNoteFnums = {363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647, 686};
constexpr int kPitchOctave = 344;
constexpr int kPitchFnumBase = 342;
