#include "tools/zeb-modules/synth.h"

#include <algorithm>
#include <cmath>

namespace zebmodules {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCycle = 32;

// A fixed noise source, so that every build writes the same bytes.
struct Noise {
  uint32_t state = 0x2545F491;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
  }
};

double Wave(const std::string& kind, double phase) {  // phase 0..1
  if (kind == "sine") return std::sin(2 * kPi * phase);
  if (kind == "square") return phase < 0.5 ? 0.8 : -0.8;
  if (kind == "saw") return 2 * phase - 1;
  if (kind == "triangle") return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
  if (kind == "organ")
    return 0.6 * std::sin(2 * kPi * phase) + 0.3 * std::sin(4 * kPi * phase) + 0.15 * std::sin(8 * kPi * phase);
  if (kind == "bass") return 0.8 * std::sin(2 * kPi * phase) + 0.25 * std::sin(6 * kPi * phase);
  return 0;
}

int8_t Byte(double v) { return int8_t(std::clamp(std::lround(v * 120.0), -127L, 127L)); }

}  // namespace

std::vector<int8_t> Synthesise(const std::string& kind, int length, bool* loops) {
  std::vector<int8_t> out(size_t(std::max(length, 2)));
  const size_t n = out.size();
  Noise noise;
  *loops = true;
  if (kind == "sine" || kind == "square" || kind == "saw" || kind == "triangle" || kind == "organ" || kind == "bass") {
    for (size_t i = 0; i < n; ++i) out[i] = Byte(Wave(kind, double(i % kCycle) / kCycle));
    return out;
  }
  if (kind == "pad") {
    // Three saws a few cents apart; the loop is long enough for their beating to come round.
    for (size_t i = 0; i < n; ++i) {
      double t = double(i) / kCycle, v = 0;
      for (double detune : {1.0, 1.0 + 1.0 / double(n / kCycle), 1.0 - 1.0 / double(n / kCycle)})
        v += Wave("saw", std::fmod(t * detune, 1.0));
      out[i] = Byte(v / 3);
    }
    return out;
  }
  *loops = false;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / double(n), v = 0;
    if (kind == "kick") {
      double phase = 2 * kPi * (double(i) / 40.0) * (1.0 - 0.6 * t);
      v = std::sin(phase) * std::exp(-4 * t);
    } else if (kind == "snare") {
      v = (0.7 * noise.Next() + 0.3 * std::sin(2 * kPi * double(i) / 24.0)) * std::exp(-6 * t);
    } else if (kind == "hat") {
      static double last = 0;
      double x = noise.Next();
      v = (x - last) * 0.6 * std::exp(-9 * t);
      last = x;
    } else if (kind == "pluck") {
      v = Wave("saw", double(i % kCycle) / kCycle) * std::exp(-3 * t) * (1 - 0.5 * t);
    } else {
      return {};
    }
    out[i] = Byte(v);
  }
  return out;
}

}  // namespace zebmodules
