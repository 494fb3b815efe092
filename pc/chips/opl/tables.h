// The chip's fixed tables, built once: the quarter log-sine and the exponent table it converts back with,
// the frequency multipliers, the key scale level curve; and its envelope clock and noise register.
#pragma once
#include <array>
#include <cstdint>

namespace pc::opl {

// -log2(sin) over a quarter period, 256 entries, in 1/256 of an octave (one octave = 6.02 dB).
const std::array<uint16_t, 256>& LogSineTable();
// 2^(-i/256) in 12 bits as the chip holds it: the linear value of a fractional attenuation.
const std::array<uint16_t, 256>& ExponentTable();
// The four waveforms over a whole period of 1024 steps: log attenuation, bit 15 the sign.
const std::array<uint16_t, 1024>& WaveTable(int waveform);
constexpr uint16_t kWaveSilent = 0x0FFF;  // an attenuation that always comes out as 0
constexpr uint16_t kWaveNegative = 0x8000;

// The exponent table's fraction, shift and sign in one lookup: the linear output of a wave step's log
// magnitude plus an operator's attenuation in 1/256 octave (at most 511 envelope units, eight each),
// kLinearNegative added for a negative step, which gives the positive output with its bits inverted.
constexpr uint16_t kLinearNegative = 0x2000;
const std::array<int16_t, 2 * kLinearNegative>& LinearTable();
// The four waveforms in the form LinearTable takes: the sign as kLinearNegative.
const std::array<uint16_t, 1024>& LinearWaveTable(int waveform);

// Twice the frequency multiple of each of the sixteen multiplier settings (so 1/2 stays whole).
constexpr std::array<uint8_t, 16> kMultiplierX2 = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Key scale level attenuation in 0.75 dB units for the top four bits of the frequency number at block 7;
// each block below takes 8 units (6 dB) off, never below 0.
const std::array<uint8_t, 16>& KeyScaleLevelTable();

// The noise generator: a 23-bit shift register moving down one bit every sample, the exclusive or of its
// bits 0 and 14 coming in at the top; bit 0 is the noise of the moment. It runs whether the drums sound
// or not, so NoiseAfter takes it over many samples at once.
constexpr uint32_t NoiseStep(uint32_t n) { return (n >> 1) | (((n ^ (n >> 14)) & 1) << 22); }
uint32_t NoiseAfter(uint32_t state, uint32_t steps);

// The envelope generator's clock. Rates are 4R + the key scale part (0..63; 0 when R is 0: the envelope
// stands still); the chip takes rate / 4 (at most 15) and rate % 4 apart. Its envelope timer advances
// once every two samples, and the envelopes move on the second sample of each pair. Below rate 48 an
// envelope takes one unit at the timer values whose trailing zeros match the rate: a value with 11 - rate / 4
// of them always, one or two more as rate % 4 asks (bit 1: one, bit 0: two), so each rate / 4 doubles
// the pace and each quarter adds a quarter. From rate 48 on it moves on every second sample, and from 52
// on on every sample, by 2^(shift - 1) units, where rate % 4 adds to the shift on some of every four timer
// values. The application manual's tables, given for a 3.6 MHz clock (a 20 us sample), come out of
// this: attack at rate 4 in 34.5 steps of 4096 samples, decay in 479.5.
//
// EnvelopeShift gives what the clock does at sample s: 0 nothing, else the shift (1..3); a decay then
// adds 1 << (shift - 1), an attack closes ~level >> (4 - shift) of the distance.
namespace detail {
// By rate % 4, on which of four timer values the shift from rate 48 on takes one more.
constexpr uint8_t kShiftExtra[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};
inline int TrailingZeros(uint32_t t) { return t ? __builtin_ctz(t) : 32; }
}  // namespace detail

inline int EnvelopeShift(int rate, uint32_t s) {
  if (rate <= 0) return 0;
  int high = rate >> 2, low = rate & 3;
  if (high > 15) high = 15;
  uint32_t timer = s >> 1;
  bool second = s & 1;
  if (high < 12) {
    if (!second) return 0;
    int zeros = detail::TrailingZeros(timer & 0x1FFF);  // a timer value with 13 or more counts as none
    int over = zeros - (11 - high);
    return over == 0 || (over == 1 && (low & 2)) || (over == 2 && (low & 1)) ? 1 : 0;
  }
  int shift = (high & 3) + detail::kShiftExtra[low][timer & 3];
  if (shift > 3) shift = 3;
  return shift ? shift : int(second);
}

// How many samples after s the next one comes at which EnvelopeShift is not 0 (0: s itself); UINT32_MAX
// for rate 0.
inline uint32_t SamplesToEnvelopeShift(int rate, uint32_t s) {
  if (rate <= 0) return UINT32_MAX;
  int high = rate >> 2;
  if (high >= 12) return EnvelopeShift(rate, s) ? 0 : EnvelopeShift(rate, s + 1) ? 1 : 2;  // every second one steps
  int low = rate & 3;
  uint32_t timer = s >> 1;
  uint32_t period = 1u << (11 - high);
  // The first timer value at or after this one with at least 11 - rate / 4 trailing zeros, then on by them.
  uint32_t t = (timer + period - 1) & ~(period - 1);
  for (;; t += period) {
    int over = detail::TrailingZeros(t & 0x1FFF) - (11 - high);
    if (over == 0 || (over == 1 && (low & 2)) || (over == 2 && (low & 1))) break;
  }
  return 2 * t + 1 - s;
}

}  // namespace pc::opl
