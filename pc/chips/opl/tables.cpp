#include "pc/chips/opl/tables.h"

#include <cmath>

namespace pc::opl {

const std::array<uint16_t, 256>& LogSineTable() {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      double s = std::sin((i + 0.5) * M_PI / 512.0);
      t[i] = uint16_t(std::lround(-std::log2(s) * 256.0));
    }
    return t;
  }();
  return table;
}

const std::array<uint16_t, 256>& ExponentTable() {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    // A 10-bit fraction under an implied leading one, doubled: 4084 down to 2048 over one octave.
    for (int i = 0; i < 256; ++i) t[i] = uint16_t(2 * std::lround(1024.0 * std::exp2((255 - i) / 256.0)));
    return t;
  }();
  return table;
}

namespace {
// One step of the full sine period: quarter mirrored, second half negative.
uint16_t SineStep(int index) {
  int quarter = (index >> 8) & 3;
  int within = index & 0xFF;
  uint16_t value = LogSineTable()[(quarter & 1) ? 255 - within : within];
  return quarter >= 2 ? uint16_t(value | kWaveNegative) : value;
}

std::array<std::array<uint16_t, 1024>, 4> BuildWaves() {
  std::array<std::array<uint16_t, 1024>, 4> w{};
  for (int i = 0; i < 1024; ++i) {
    uint16_t sine = SineStep(i);
    uint16_t magnitude = uint16_t(sine & ~kWaveNegative);
    bool second_half = i >= 512;
    bool odd_quarter = (i >> 8) & 1;
    w[0][i] = sine;                                   // sine
    w[1][i] = second_half ? kWaveSilent : sine;       // half sine
    w[2][i] = magnitude;                              // absolute sine
    w[3][i] = odd_quarter ? kWaveSilent : magnitude;  // rising quarters only ("pulse sine")
  }
  return w;
}
}  // namespace

const std::array<uint16_t, 1024>& WaveTable(int waveform) {
  static const auto waves = BuildWaves();
  return waves[size_t(waveform & 3)];
}

const std::array<int16_t, 2 * kLinearNegative>& LinearTable() {
  static const auto table = [] {
    std::array<int16_t, 2 * kLinearNegative> t{};
    const auto& exponent = ExponentTable();
    for (int log = 0; log < kLinearNegative; ++log) {
      int value = exponent[size_t(log & 0xFF)] >> (log >> 8);  // 0 from a shift of 12 on
      t[size_t(log)] = int16_t(value);
      // The chip negates by inverting the bits: a negative step at full attenuation still gives -1.
      t[size_t(log + kLinearNegative)] = int16_t(~value);
    }
    return t;
  }();
  return table;
}

const std::array<uint16_t, 1024>& LinearWaveTable(int waveform) {
  static const auto waves = [] {
    std::array<std::array<uint16_t, 1024>, 4> w{};
    for (int f = 0; f < 4; ++f)
      for (size_t i = 0; i < 1024; ++i) {
        uint16_t step = WaveTable(f)[i];
        w[size_t(f)][i] = uint16_t((step & ~kWaveNegative) | ((step & kWaveNegative) ? kLinearNegative : 0));
      }
    return w;
  }();
  return waves[size_t(waveform & 3)];
}

uint32_t NoiseAfter(uint32_t state, uint32_t steps) {
  // The next nine bits in at the top come from bits 0..8 and 14..22, all there already: nine steps at once.
  for (; steps >= 9; steps -= 9) state = (state >> 9) | (((state ^ (state >> 14)) & 0x1FF) << 14);
  for (; steps > 0; --steps) state = NoiseStep(state);
  return state;
}

const std::array<uint8_t, 16>& KeyScaleLevelTable() {
  // The curve rises 8 units (6 dB) for every doubling of the frequency number.
  static const std::array<uint8_t, 16> table = [] {
    std::array<uint8_t, 16> t{};
    for (int i = 1; i < 16; ++i) t[i] = uint8_t(std::ceil(24.0 + 8.0 * std::log2(double(i)) - 1e-9));
    return t;
  }();
  return table;
}

}  // namespace pc::opl
