// The eight mixer voices every digital sound plays through: sound effects and the channels of a module.
// The voice operations run in the main program and in the module's timer tick; RetireVoices and
// MixVoices run inside the Sound Blaster interrupt.
#pragma once
#include <array>
#include <cstdint>

#include "program/sound/samples.h"

constexpr uint32_t kOutputRate = 22222;  // the rate every step is computed for
constexpr int kBlockSamples = 256;
constexpr int kVoiceCount = 8;

struct Voice {
  SampleHandle* sample;
  uint8_t id;        // a sound effect's number, or 128 + channel for a module channel
  int32_t position;  // the next source byte to fetch
  uint32_t loop_start, loop_end;
  bool looping;
  bool first_pass;  // until the voice has reached its sample's end once
  // Source bytes per second. Module channels ask for more than 16 bits can hold at the shortest periods.
  uint32_t rate;
  uint32_t fraction;  // 24-bit fractional source position carried between blocks
  uint16_t owed;      // output samples rendered beyond the last block, still to be delivered
  int16_t held;       // the last output value, delivered for the owed samples
  uint16_t volume;    // 0..64
};

extern std::array<Voice, kVoiceCount> Voices;
extern std::array<bool, kVoiceCount> VoiceActive;
extern uint8_t ActiveVoices;
extern std::array<int16_t, kBlockSamples> MixBuffer;

void ClearVoices();
void StartVoice(SampleHandle* sample, uint8_t id, bool looping, uint32_t start, uint32_t loop_start, uint32_t loop_end,
                uint32_t rate, uint16_t volume);
void StopVoices(uint8_t id);
bool VoicePlaying(uint8_t id);
void SetVoiceRate(uint8_t id, uint32_t rate);
void SetVoiceVolume(uint8_t id, uint16_t volume);
void SetVoicePosition(uint8_t id, uint32_t position);

void RetireVoices();
void MixVoices();

// The staging buffer holds one voice's source bytes for one block, for the highest rate a module can
// ask for: its shortest period, 20, plays about 177 kHz, 2044 bytes a block, plus one for an odd move.
constexpr uint32_t kStagingBytes = 2048 + 2;
// Above this a block would need more than the buffer holds; no period a module can reach asks for it.
constexpr uint32_t kMaxVoiceRate = (kStagingBytes - 2) * kOutputRate / kBlockSamples;
