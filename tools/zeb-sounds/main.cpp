// The sample issue's sound effects, synthesised at build time: zeb-sounds DIR writes one WAV file per
// effect into DIR. Each is a few hundred milliseconds of plain additive synthesis, so the whole set stays
// at a few tens of KB once the builder has stored it at 11025 Hz.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 22050;

using Wave = std::vector<double>;

// Adds a sine whose frequency glides from f0 to f1 (exponentially), with a short attack and an
// exponential decay of the given time constant.
void AddTone(Wave& w, double start, double seconds, double f0, double f1, double level, double decay) {
  size_t first = size_t(start * kRate), n = size_t(seconds * kRate);
  if (w.size() < first + n) w.resize(first + n, 0.0);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    double f = f0 * std::pow(f1 / f0, t / seconds);
    phase += 2 * kPi * f / kRate;
    double attack = std::min(1.0, t / 0.003);
    double release = std::min(1.0, (seconds - t) / 0.01);
    w[first + i] += level * attack * release * std::exp(-t / decay) * std::sin(phase);
  }
}

// A struck bell: inharmonic partials, the higher ones dying first.
void AddBell(Wave& w, double start, double seconds, double f, double level) {
  const double partials[][2] = {{1.0, 1.0}, {2.76, 0.5}, {5.40, 0.25}, {8.93, 0.12}};
  for (const auto& p : partials) AddTone(w, start, seconds, f * p[0], f * p[0], level * p[1], seconds / (1 + p[0]));
}

// Noise through a one-pole low-pass (smaller smooth: darker), decaying fast: a click.
void AddClick(Wave& w, double start, double seconds, double level, double smooth) {
  size_t first = size_t(start * kRate), n = size_t(seconds * kRate);
  if (w.size() < first + n) w.resize(first + n, 0.0);
  uint32_t seed = 12345;
  double y = 0;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    double x = double(int32_t(seed >> 8) % 65536) / 32768.0 - 1.0;
    y += smooth * (x - y);
    w[first + i] += level * std::exp(-double(i) / (n / 5.0)) * y;
  }
}

// Steady bright noise, faded in and out: two scramblers talking at once.
void AddHiss(Wave& w, double start, double seconds, double level) {
  size_t first = size_t(start * kRate), n = size_t(seconds * kRate);
  if (w.size() < first + n) w.resize(first + n, 0.0);
  uint32_t seed = 2400;
  double y = 0;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    double x = double(int32_t(seed >> 8) % 65536) / 32768.0 - 1.0;
    y += 0.8 * (x - y);
    double t = double(i) / kRate;
    w[first + i] += level * std::min({1.0, t / 0.02, (seconds - t) / 0.08}) * y;
  }
}

// A buzz with the square's odd harmonics up to the seventh, faded in and out so that it neither starts
// nor stops with a jump: a refusal that sounds firm without clicking.
void AddBuzz(Wave& w, double start, double seconds, double f, double level) {
  size_t first = size_t(start * kRate), n = size_t(seconds * kRate);
  if (w.size() < first + n) w.resize(first + n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    double envelope = std::min({1.0, t / 0.012, (seconds - t) / 0.04});
    double v = 0;
    for (int k = 1; k <= 7; k += 2) v += std::sin(2 * kPi * f * k * t) / k;
    w[first + i] += level * envelope * v;
  }
}

// Scales the wave so that its loudest sample reaches `peak`: partials that meet in phase would
// otherwise run past full scale and be clipped.
Wave Peaking(Wave w, double peak) {
  double loudest = 0;
  for (double v : w) loudest = std::max(loudest, std::fabs(v));
  if (loudest > 0)
    for (double& v : w) v *= peak / loudest;
  return w;
}

// A modem dialling out and shaking hands: the dial tone and the number, the answer tone with its phase
// flips, the two sides' warble, then the hiss of both scramblers, cut off as the connection settles.
Wave ModemSqueal() {
  Wave w;
  AddTone(w, 0, 0.35, 350, 350, 0.25, 10);
  AddTone(w, 0, 0.35, 440, 440, 0.25, 10);
  const double digits[][2] = {{697, 1209}, {770, 1336}, {852, 1477}, {697, 1336}};
  for (int d = 0; d < 4; ++d)
    for (double f : digits[d]) AddTone(w, 0.4 + 0.1 * d, 0.07, f, f, 0.25, 10);
  const double answer = 0.85;
  for (int part = 0; part < 4; ++part) AddTone(w, answer + 0.15 * part, 0.15, 2100, 2100, 0.35, 10);
  const double warble = answer + 0.65;
  for (int bit = 0; bit < 20; ++bit) {
    double f = (bit * 7 % 3) ? 1650 : 1850;
    AddTone(w, warble + 0.02 * bit, 0.02, f, f, 0.3, 10);
    AddTone(w, warble + 0.02 * bit, 0.02, f - 670, f - 670, 0.2, 10);
  }
  const double hiss = warble + 0.42;
  AddHiss(w, hiss, 0.9, 0.4);
  AddTone(w, hiss, 0.9, 1800, 1800, 0.15, 0.6);
  return Peaking(w, 0.8);
}

Wave Arpeggio(const std::vector<double>& notes, double step, double hold, double level) {
  Wave w;
  for (size_t k = 0; k < notes.size(); ++k) AddTone(w, double(k) * step, hold, notes[k], notes[k], level, hold / 2);
  return w;
}

struct Sound {
  const char* name;
  std::function<Wave()> make;
  int rate = kRate;
  int channels = 1;
  int format = SF_FORMAT_PCM_16;
};

const Sound kSounds[] = {
    {"fx01-startup.wav",
     [] {
       Wave w;
       AddTone(w, 0, 0.45, 180, 1600, 0.6, 0.5);
       return w;
     }},
    {"fx02-closing.wav",
     [] {
       Wave w;
       for (double f : {261.6, 329.6, 392.0, 523.3}) AddTone(w, 0, 0.7, f, f, 0.22, 0.35);
       return w;
     }},
    {"fx03-move.wav",
     [] {
       Wave w;
       AddClick(w, 0, 0.025, 0.5, 0.3);
       return w;
     }},
    {"fx04-enter.wav",
     [] {
       Wave w;
       AddClick(w, 0, 0.045, 0.8, 0.6);
       AddTone(w, 0, 0.045, 1200, 900, 0.4, 0.02);
       return w;
     }},
    {"fx05-idle.wav",
     [] {
       Wave w;
       AddBell(w, 0, 0.4, 1318.5, 0.45);
       AddBell(w, 0.15, 0.25, 1046.5, 0.35);
       return w;
     }},
    {"fx06-password.wav",
     [] {
       Wave w;
       AddTone(w, 0, 0.07, 660, 660, 0.5, 0.1);
       AddTone(w, 0.07, 0.08, 880, 880, 0.5, 0.1);
       return w;
     }},
    {"fx07-unlocked.wav",
     [] {
       Wave w = Arpeggio({523.3, 659.3, 784.0, 1046.5}, 0.06, 0.15, 0.5);
       AddClick(w, 0, 0.03, 0.7, 0.7);
       return w;
     }},
    {"fx08-refused.wav",
     [] {
       Wave w;
       AddBuzz(w, 0, 0.12, 110, 0.3);
       AddBuzz(w, 0.16, 0.14, 98, 0.3);
       return w;
     }},
    {"fx11-landed.wav",
     [] {
       Wave w;
       AddTone(w, 0, 0.08, 140, 60, 0.8, 0.04);
       AddClick(w, 0, 0.02, 0.3, 0.2);
       return w;
     }},
    {"fx12-level.wav",
     [] {
       return Arpeggio({392.0, 523.3, 659.3, 784.0, 1046.5}, 0.05, 0.1, 0.45);
     }},
    {"fx14-gameover.wav",
     [] {
       return Arpeggio({392.0, 349.2, 311.1, 261.6, 196.0}, 0.1, 0.2, 0.5);
     }},
    {"fx15-won.wav",
     [] {
       Wave w = Arpeggio({523.3, 659.3, 784.0}, 0.08, 0.12, 0.45);
       for (double f : {523.3, 659.3, 784.0, 1046.5}) AddTone(w, 0.26, 0.44, f, f, 0.2, 0.3);
       return w;
     }},
    // Sounds of menu items and articles, in other shapes than the built-ins, as an editor's files come.
    {"gong.wav",
     [] {
       Wave w;
       AddBell(w, 0, 1.0, 110, 0.8);
       AddBell(w, 0, 1.0, 165, 0.2);
       return Peaking(w, 0.9);
     },
     kRate, 2},
    {"modem.wav", ModemSqueal, 44100},
    {"page.wav",
     [] {
       Wave w;
       AddClick(w, 0, 0.18, 0.6, 0.15);
       return w;
     },
     11025, 1, SF_FORMAT_PCM_U8},
};

bool Write(const std::filesystem::path& path, const Sound& sound) {
  Wave mono = sound.make();
  // Made at 22050 Hz; written at the sound's own rate by picking samples (the rates here divide evenly
  // or are a plain doubling).
  std::vector<double> out;
  if (sound.rate == kRate) {
    out = mono;
  } else if (sound.rate == 2 * kRate) {
    for (double v : mono) out.insert(out.end(), {v, v});
  } else {
    for (size_t i = 0; i < mono.size(); i += size_t(kRate / sound.rate)) out.push_back(mono[i]);
  }
  std::vector<double> frames;
  for (double v : out)
    for (int c = 0; c < sound.channels; ++c) frames.push_back(std::clamp(v, -1.0, 1.0));
  SF_INFO info{};
  info.samplerate = sound.rate;
  info.channels = sound.channels;
  info.format = SF_FORMAT_WAV | sound.format;
  SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "zeb-sounds: cannot write %s: %s\n", path.string().c_str(), sf_strerror(nullptr));
    return false;
  }
  sf_count_t count = sf_count_t(frames.size()) / sound.channels;
  bool ok = sf_writef_double(file, frames.data(), count) == count;
  sf_close(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zeb-sounds DIR\n");
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  for (const Sound& sound : kSounds)
    if (!Write(dir / sound.name, sound)) return 1;
  return 0;
}
