// The chip's fixed tables, built once: the quarter log-sine and the exponent table it converts back with,
// the frequency multipliers, the key scale level curve and the envelope rate arithmetic.
#pragma once
#include <array>
#include <cstdint>

namespace pc::opl {

// -log2(sin) over a quarter period, 256 entries, in 1/256 of an octave (one octave = 6.02 dB).
const std::array<uint16_t, 256>& LogSineTable();
// 2^(-i/256) scaled to 12 bits: the linear value of a fractional attenuation.
const std::array<uint16_t, 256>& ExponentTable();
// The four waveforms over a whole period of 1024 steps: log attenuation, bit 15 the sign.
const std::array<uint16_t, 1024>& WaveTable(int waveform);
constexpr uint16_t kWaveSilent = 0x0FFF;  // an attenuation that always comes out as 0
constexpr uint16_t kWaveNegative = 0x8000;

// The exponent table's fraction, shift and sign in one lookup: the linear output of a wave step's log
// magnitude plus an operator's attenuation in 1/256 octave (at most 511 envelope units, eight each),
// kLinearNegative added for a negative step.
constexpr uint16_t kLinearNegative = 0x2000;
const std::array<int16_t, 2 * kLinearNegative>& LinearTable();
// The four waveforms in the form LinearTable takes: the sign as kLinearNegative.
const std::array<uint16_t, 1024>& LinearWaveTable(int waveform);

// Twice the frequency multiple of each of the sixteen multiplier settings (so 1/2 stays whole).
constexpr std::array<uint8_t, 16> kMultiplierX2 = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Key scale level attenuation in 0.75 dB units for the top four bits of the frequency number at block 7;
// each block below takes 8 units (6 dB) off, never below 0.
const std::array<uint8_t, 16>& KeyScaleLevelTable();

// Envelope rates (0..63; 60..63 are one, as the rate tables give). The chip steps every envelope on the
// beat of one counter it advances each sample: at rate 4 once every 4096 samples, twice as often with
// each further 4, and rate % 4 adds a quarter more each through a pattern of eight beats. From rate 52 on
// there are one, two or four steps in every sample. The application manual's tables, given for a 3.6 MHz
// clock (a 20 us sample), come out of this: attack at rate 4 in 34.5 such periods, decay in 479.5.
namespace detail {
// Which of eight beats step, by rate % 4: 4, 5, 6 and 7 of them.
constexpr uint8_t kBeatSteps[4][8] = {
    {1, 0, 1, 0, 1, 0, 1, 0}, {1, 0, 1, 0, 1, 1, 1, 0}, {1, 1, 1, 0, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 0}};
// From rate 52 on: the samples of eight that take a second helping, rate % 4 quarters more.
constexpr uint8_t kExtraSteps[4][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 1, 0}, {1, 0, 1, 0, 1, 0, 1, 0}, {1, 0, 1, 1, 1, 0, 1, 1}};
}  // namespace detail

inline int EnvelopeSteps(int rate, uint32_t counter) {
  if (rate <= 0) return 0;
  if (rate > 60) rate = 60;
  int high = rate >> 2, low = rate & 3;
  if (high < 13) {
    int shift = 12 - high;  // two beats a step period at rate % 4 = 0
    if (counter & ((1u << shift) - 1)) return 0;
    return detail::kBeatSteps[low][(counter >> shift) & 7];
  }
  int base = 1 << (high - 13);
  return detail::kExtraSteps[low][counter & 7] ? 2 * base : base;
}

// How many samples after counter the next one comes at which EnvelopeSteps is not 0 (0: counter itself);
// between two such samples an envelope stands still. Rate 0 never steps.
inline uint32_t SamplesToEnvelopeStep(int rate, uint32_t counter) {
  if (rate <= 0) return UINT32_MAX;
  if (rate > 60) rate = 60;
  int high = rate >> 2, low = rate & 3;
  if (high >= 13) return 0;
  int shift = 12 - high;
  uint32_t period = 1u << shift;
  uint32_t ahead = (0u - counter) & (period - 1);
  while (!detail::kBeatSteps[low][((counter + ahead) >> shift) & 7]) ahead += period;
  return ahead;
}

}  // namespace pc::opl
