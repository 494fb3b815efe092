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

// Twice the frequency multiple of each of the sixteen multiplier settings (so 1/2 stays whole).
constexpr std::array<uint8_t, 16> kMultiplierX2 = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Key scale level attenuation in 0.75 dB units for the top four bits of the frequency number at block 7;
// each block below takes 8 units (6 dB) off, never below 0.
const std::array<uint8_t, 16>& KeyScaleLevelTable();

// Envelope rates: a rate (0..63) adds (4 + rate % 4) << (rate / 4) to an accumulator each sample; every
// kEnvelopeThreshold taken out of it is one step of the envelope. The threshold puts a full decay at
// rate 4 at 39.28 s and every further rate step of 4 at half that, as the chip's rate tables give.
constexpr uint32_t kEnvelopeThreshold = 30514;
constexpr uint32_t EnvelopeIncrement(int rate) {
  return rate <= 0 ? 0 : uint32_t(4 + (rate & 3)) << (rate >> 2);
}

}  // namespace pc::opl
