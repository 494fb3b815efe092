// The module replay: its own timer interrupt at about 1 kHz, one song tick every tick interval, the
// effects, and the calls at about 50 Hz that keep the timer users behind it on time. Each module channel
// c is the mixer voice 128 + c.
#pragma once
#include <array>
#include <cstdint>

#include "pc/core/interrupts.h"
#include "program/sound/samples.h"

struct ModChannel {
  uint8_t volume;  // 0..64
  uint8_t note;    // 1..48 into a PeriodTable row
  uint16_t period;
  uint16_t target;  // of a tone portamento
  uint8_t sample;   // 0..31
  uint8_t effect;   // of the current row, kNoEffect when none
  uint8_t parameter;
  uint8_t portamento_speed;
  uint8_t vibrato;           // speed in the high nibble, depth in the low
  uint8_t waveform;          // bits 0..1 the shape, bit 2 keep the position on new notes
  uint8_t vibrato_position;  // 0..63
  uint8_t arpeggio_x, arpeggio_y, arpeggio_step;
  uint8_t delay;  // ticks before the row's running effect starts
  uint8_t retrigger_counter;
  uint8_t handled;  // the note step dealt with the row's 9xx or Cxx
  uint16_t mixer_volume;
};
constexpr uint8_t kNoEffect = 0xFF;
constexpr uint8_t kModVoiceBase = 128;

extern std::array<ModChannel, 4> ModChannels;
// What each channel last gave the mixer, before the music volume scales it.
extern std::array<uint32_t, 4> ChannelRate;
extern std::array<uint8_t, 4> ChannelVolume;

// The song.
extern uint8_t ModOrderPosition, ModRow, ModTickInRow, ModSpeed, ModNextOrder, ModNextRow;
extern bool ModJump, ModPlaying;
// The timer.
extern uint8_t ModTickIntervalMs, ModCountdown;
extern uint16_t ChainAccumulator;
constexpr uint16_t kModTimerDivisor = 1193;
constexpr uint16_t kChainCounts = 23863;  // timer counts between two calls of the handlers behind

// Rate of a period in source bytes per second. The shortest periods keep their true rate (a 16-bit
// entry would wrap below period 55).
constexpr int kMinRatePeriod = 10, kMaxRatePeriod = 1050;
constexpr int kMinPeriod = 20, kMaxPeriod = 900;
extern std::array<uint32_t, kMaxRatePeriod + 1> RateTable;
void BuildRateTable();

// Shapes 0 sine, 1 ramp, 2 square.
extern const std::array<std::array<int8_t, 64>, 3> VibratoTable;

void SaveTimerVector();
void InstallModTimer();
void RemoveModTimer();
void StartModule();
void StopModule();
void ModTimerInterrupt(pc::Regs& regs);
void ModTick();
void NoteStep();
void RowEffects();
void TickEffects();
// Pitch up (the period shorter, not below the shortest) or down (longer, not above the longest), with
// the channel's new rate.
void SlidePeriod(int c, int amount, bool up);
void Vibrato(int c);
void VolumeSlide(int c, uint8_t p);

void ResetModChannels();
void ResetSongPosition();

// Between the replay and the mixer.
void SetChannelRate(int c, uint32_t rate);
void SetChannelVolume(int c, uint8_t volume);
void UpdateChannelVolume(int c);
void StopChannel(int c);
void SetChannelPosition(int c, uint32_t position);
void StartChannelNote(int c, SampleHandle* sample, bool looping, uint32_t start, uint32_t loop_start, uint32_t loop_end,
                      uint32_t rate, uint8_t volume);
