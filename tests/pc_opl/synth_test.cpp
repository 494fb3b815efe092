// The chip's sound measured from its samples: pitch, level steps, envelope timing, waveforms, tremolo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "pc/chips/opl/synth.h"
#include "pc_opl/sample_count.h"

namespace {

using pc::opl::EnvelopeStage;
using pc::opl::kSampleHz;
using pc::opl::Synth;

// Channel 0 as one plain operator: the modulator never starts (attack rate 0), so the carrier is a pure
// waveform at the channel's frequency.
struct Note {
  uint16_t fnum = 577;
  uint8_t block = 4;
  uint8_t carrier_20 = 0x21;  // sustained, multiplier 1
  uint8_t carrier_40 = 0x00;
  uint8_t carrier_60 = 0xF0;  // instant attack, no decay
  uint8_t carrier_80 = 0x00;
  uint8_t carrier_e0 = 0;
};

void Play(Synth& s, const Note& n) {
  s.Write(0x01, 0x20);
  s.Write(0x20, 0x01);
  s.Write(0x40, 0x3F);
  s.Write(0x60, 0x00);
  s.Write(0x80, 0x0F);
  s.Write(0x23, n.carrier_20);
  s.Write(0x43, n.carrier_40);
  s.Write(0x63, n.carrier_60);
  s.Write(0x83, n.carrier_80);
  s.Write(0xE3, n.carrier_e0);
  s.Write(0xC0, 0x00);
  s.Write(0xA0, uint8_t(n.fnum));
  s.Write(0xB0, uint8_t(0x20 | (n.block << 2) | (n.fnum >> 8)));
}

std::vector<int16_t> Render(Synth& s, double seconds) {
  std::vector<int16_t> out(size_t(seconds * kSampleHz));
  s.Generate(out.data(), out.size());
  return out;
}

// Frequency from the first and last rising zero crossings, interpolated between samples.
double MeasureHz(const std::vector<int16_t>& w) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < w.size(); ++i) {
    if (w[i - 1] < 0 && w[i] >= 0) {
      double t = double(i - 1) + double(-w[i - 1]) / double(w[i] - w[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * double(kSampleHz) / (last - first);
}

double Rms(const std::vector<int16_t>& w, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(w[i]) * w[i];
  return std::sqrt(sum / double(to - from));
}

TEST(OplSynth, FundamentalFollowsFrequencyNumberAndBlock) {
  struct Case {
    uint16_t fnum;
    uint8_t block;
    uint8_t multiplier;
  };
  const Case cases[] = {{577, 4, 1}, {363, 2, 1}, {686, 5, 1}, {1023, 3, 1}, {432, 6, 1},
                        {514, 1, 1}, {577, 4, 2}, {577, 4, 0}, {408, 3, 15}};
  static constexpr double kMultiple[16] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15};
  for (const Case& c : cases) {
    Synth s;
    Note n;
    n.fnum = c.fnum;
    n.block = c.block;
    n.carrier_20 = uint8_t(0x20 | c.multiplier);
    Play(s, n);
    double expected = c.fnum * double(kSampleHz) / std::pow(2.0, 20 - c.block) * kMultiple[c.multiplier];
    double measured = MeasureHz(Render(s, 2.0));
    EXPECT_NEAR(measured / expected, 1.0, 0.001)
        << "fnum " << c.fnum << " block " << int(c.block) << " multiplier " << int(c.multiplier);
  }
}

TEST(OplSynth, EachTotalLevelUnitIsThreeQuartersOfADecibel) {
  auto level = [](uint8_t total_level) {
    Synth s;
    Note n;
    n.carrier_40 = total_level;
    Play(s, n);
    auto w = Render(s, 0.5);
    return Rms(w, 1000, w.size());
  };
  double loudest = level(0);
  EXPECT_GT(loudest, 2000);
  for (uint8_t tl : {1, 4, 8, 16, 32}) {
    double db = 20 * std::log10(loudest / level(tl));
    EXPECT_NEAR(db / tl, 0.75, 0.02) << "total level " << int(tl);
  }
}

TEST(OplSynth, KeyScaleLevelAttenuatesHighNotes) {
  auto level = [](uint8_t ksl_bits, uint8_t block) {
    Synth s;
    Note n;
    n.block = block;
    n.fnum = 512;
    n.carrier_40 = uint8_t(ksl_bits << 6);
    Play(s, n);
    auto w = Render(s, 0.3);
    return Rms(w, 1000, w.size());
  };
  // 6 dB an octave at setting 3: one block higher is 6 dB softer (both above the curve's zero).
  double db = 20 * std::log10(level(3, 5) / level(3, 6));
  EXPECT_NEAR(db, 6.0, 0.2);
  EXPECT_NEAR(20 * std::log10(level(1, 5) / level(1, 6)), 3.0, 0.2);
  EXPECT_NEAR(20 * std::log10(level(2, 5) / level(2, 6)), 1.5, 0.2);
  EXPECT_NEAR(level(0, 5), level(0, 6), 1.0);
}

// The application manual's rate tables, attack 0 to 100 % and decay 0 to 96 dB, for rates 4R + Rks with
// R = 1 (each further R halves them). They are given for a 3.6 MHz clock, that is in periods of 20 us,
// one of the chip's samples: read as sample counts they hold at any clock. At R = 15 the four rates are
// one, the fastest the chip has.
constexpr double kAttackMs[4] = {2826.24, 2252.80, 1884.16, 1597.44};
constexpr double kDecayMs[4] = {39280.64, 31416.32, 26173.44, 22446.08};
constexpr double kSamplesPerTableMs = 3600000.0 / 72 / 1000;
double AttackSamples(int r, int rks) { return kAttackMs[rks] * kSamplesPerTableMs / std::pow(2.0, r - 1); }
double DecaySamples(int r, int rks) { return kDecayMs[r == 15 ? 0 : rks] * kSamplesPerTableMs / std::pow(2.0, r - 1); }
// The decay table's 96 dB are 479.5 of the envelope's 0.1875 dB steps.
constexpr double kTableDecaySteps = 479.5;

// A note on channel 0 whose key scale rate Rks is 0..3 (block and the top bit of the frequency number).
Note RatedNote(int rks) {
  Note n;
  n.fnum = uint16_t(300 | ((rks & 1) ? 0x200 : 0));
  n.block = uint8_t(rks >> 1);
  n.carrier_20 = 0x31;  // sustained, key scale rate on, multiplier 1
  return n;
}

using opltest::SamplesUntil;

// The table's times are averages over where the chip's envelope counter stands at the key-on: the first
// step comes anywhere up to one beat later. So is the measure: the note keyed at sixteen moments spread
// evenly over one turn of the rate's step pattern (eight beats). A sample is the chip's own grain, so the
// fastest rates, a few dozen samples long, are held to one.
double AverageAttackSamples(int r, uint8_t carrier_20, int rks) {
  int rate = std::min(60, 4 * r + rks);
  size_t pattern = rate >= 52 ? 8 : size_t(8) << (12 - rate / 4);
  double total = 0;
  constexpr int kMoments = 16;
  for (int k = 0; k < kMoments; ++k) {
    Synth s;
    Render(s, (double(k) + 0.5) * double(pattern) / kMoments / kSampleHz);
    Note n = RatedNote(rks);
    n.carrier_20 = carrier_20;
    n.carrier_60 = uint8_t(r << 4);
    Play(s, n);
    total += double(SamplesUntil(
        s, [&] { return s.Op(0, true).envelope == 0; }, 10));
  }
  return total / kMoments;
}

TEST(OplSynth, AttackTakesTheTimeOfTheRateTable) {
  struct Case {
    int r;
    uint8_t carrier_20;
    int rks;  // what the note's block and frequency add to the rate
  };
  std::vector<Case> cases;
  // From rate 53 on the chip closes a quarter of the distance left in some samples rather than an eighth
  // twice, slower than the table's halving at the end: TheFastestAttacksComeWithinAnEighthOfTheTable.
  for (int r = 1; r <= 15; ++r)
    if (r != 14) cases.push_back({r, 0x21, 0});  // key scale rate off, block 0: nothing added
  // Key scale rate on: the note's key code (block and the frequency number's top bit) adds 1 to 3.
  for (Case c : std::initializer_list<Case>{{1, 0x31, 1}, {1, 0x31, 3}, {5, 0x31, 2}, {9, 0x31, 1}, {12, 0x31, 3}})
    cases.push_back(c);
  for (const Case& c : cases) {
    double samples = AverageAttackSamples(c.r, c.carrier_20, c.rks);
    double expected = c.r == 15 ? 0.0 : AttackSamples(c.r, c.rks);
    EXPECT_NEAR(samples, expected, std::max(0.01 * expected, 1.0)) << "attack rate " << c.r << ", Rks " << c.rks;
  }
  // Without key scale rate a high note adds only its block's upper bits: block 1 adds nothing.
  EXPECT_NEAR(AverageAttackSamples(2, 0x21, 3), AttackSamples(2, 0), 0.01 * AttackSamples(2, 0));
}

TEST(OplSynth, ReleaseTakesTheTimeOfTheRateTable) {
  for (int r : {2, 5, 8, 11, 13, 15}) {
    for (int rks = 0; rks < 4; ++rks) {
      Synth s;
      Note n = RatedNote(rks);
      n.carrier_80 = uint8_t(r);
      Play(s, n);
      Render(s, 0.01);
      ASSERT_EQ(s.Op(0, true).envelope, 0);
      s.Write(0xB0, uint8_t(n.block << 2 | n.fnum >> 8));  // key off
      double samples = double(SamplesUntil(
          s, [&] { return s.Op(0, true).envelope >= kTableDecaySteps; }, 60));
      double expected = DecaySamples(r, rks);
      EXPECT_NEAR(samples, expected, std::max(0.01 * expected, 2.0)) << "release rate " << r << ", Rks " << rks;
    }
  }
}

// What a listener measures: the level falling in dB a second through a release.
TEST(OplSynth, ReleaseSlopesAreTheTablesInDecibelsASecond) {
  for (int r : {3, 5, 7}) {
    Synth s;
    Note n;  // fnum 577 at block 4: key code 9, so Rks 2 without key scale rate
    n.carrier_80 = uint8_t(r);
    Play(s, n);
    Render(s, 0.01);
    s.Write(0xB0, uint8_t(n.block << 2 | n.fnum >> 8));
    double slope = kTableDecaySteps * 0.1875 / (DecaySamples(r, 2) / kSampleHz);  // dB a second
    // The level of short windows over 40 dB of the release, fitted with a straight line.
    size_t window = size_t(kSampleHz / 100);
    auto w = Render(s, 40.0 / slope);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int points = 0;
    for (size_t at = 0; at + window <= w.size(); at += window, ++points) {
      double t = (double(at) + window / 2.0) / kSampleHz, db = 20 * std::log10(Rms(w, at, at + window));
      sx += t;
      sy += db;
      sxx += t * t;
      sxy += t * db;
    }
    double fitted = -(points * sxy - sx * sy) / (points * sxx - sx * sx);
    EXPECT_NEAR(fitted / slope, 1.0, 0.01) << "release rate " << r << ": " << fitted << " dB/s";
  }
}

TEST(OplSynth, KeyScaleRateSpeedsUpHighNotes) {
  auto release_samples = [](bool ksr) {
    Synth s;
    Note n;
    n.block = 7;
    n.carrier_20 = uint8_t(0x21 | (ksr ? 0x10 : 0));
    n.carrier_80 = 0x04;
    Play(s, n);
    Render(s, 0.01);
    s.Write(0xB0, 0x1E);
    size_t samples = 0;
    int16_t one;
    while (s.Op(0, true).stage != EnvelopeStage::kOff && samples < 60 * kSampleHz) {
      s.Generate(&one, 1);
      ++samples;
    }
    return samples;
  };
  // Block 7, fnum bit 9 set: key code 15. Without the flag it adds 3 to the rate (19), with it 15 (31):
  // steps of (4 + 3) << 4 against (4 + 3) << 7 a sample.
  double ratio = double(release_samples(false)) / double(release_samples(true));
  EXPECT_NEAR(ratio, 8.0, 0.2);
}

// A channel whose two operators are past full attenuation makes nothing, but its envelopes go on falling and
// its phases on turning, and a note struck again starts its attack from where the release got to. A twin
// at full volume, whose operators sound all along, shows where they must be.
TEST(OplSynth, SilentChannelKeepsTimeWithASoundingOne) {
  auto strike = [](Synth& s, uint8_t total_level) {
    s.Write(0x20, 0x21);
    s.Write(0x23, 0x21);  // both sustained, so only the key-off releases them
    s.Write(0x40, total_level);
    s.Write(0x43, total_level);
    s.Write(0x60, 0xF0);
    s.Write(0x63, 0xF0);
    s.Write(0x80, 0x04);  // the modulator dies away first, the carrier within seven seconds
    s.Write(0x83, 0x03);
    s.Write(0xC0, 0x0E);  // feedback: the modulator's history matters
    s.Write(0xA0, 0x41);
    s.Write(0xB0, 0x32);
  };
  Synth quiet, loud;
  strike(quiet, 0x3F);  // 63: 47 dB down, so silent once the release passes about 49 dB
  strike(loud, 0x00);
  for (Synth* s : {&quiet, &loud}) {
    Render(*s, 0.01);
    s->Write(0xB0, 0x12);  // key off
    Render(*s, 4.5);       // into the stretch where the quiet one is silent but not yet off
  }
  const pc::opl::Operator& car = quiet.Op(0, true);
  ASSERT_EQ(car.stage, EnvelopeStage::kRelease);
  ASSERT_GE(car.envelope + car.fixed_attenuation, pc::opl::kEnvelopeMax);
  ASSERT_LT(car.envelope, pc::opl::kEnvelopeMax);
  auto silent = Render(quiet, 0.3);
  Render(loud, 0.3);
  // Past hearing, a sine gives 0 on its positive half and -1 on its negative one.
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](int16_t v) { return v == 0 || v == -1; }));
  EXPECT_NEAR(double(std::count(silent.begin(), silent.end(), int16_t(-1))) / double(silent.size()), 0.5, 0.05);
  for (bool carrier : {false, true}) {
    EXPECT_EQ(quiet.Op(0, carrier).envelope, loud.Op(0, carrier).envelope) << "carrier " << carrier;
    EXPECT_EQ(quiet.Op(0, carrier).stage, loud.Op(0, carrier).stage) << "carrier " << carrier;
    EXPECT_EQ(quiet.Op(0, carrier).phase, loud.Op(0, carrier).phase) << "carrier " << carrier;
  }
  EXPECT_EQ(quiet.Op(0, false).out, 0);
  EXPECT_EQ(quiet.Op(0, false).previous_out, 0);
  // Struck again: the same attack from the same level, the quiet one 47 dB down.
  for (Synth* s : {&quiet, &loud}) s->Write(0xB0, 0x32);
  auto again_quiet = Render(quiet, 0.05), again_loud = Render(loud, 0.05);
  EXPECT_EQ(quiet.Op(0, true).envelope, loud.Op(0, true).envelope);
  EXPECT_NEAR(20 * std::log10(Rms(again_loud, 0, again_loud.size()) / Rms(again_quiet, 0, again_quiet.size())),
              63 * 0.75, 3.0);
}

TEST(OplSynth, DecayStopsAtTheSustainLevelOfASustainedSound) {
  Synth s;
  Note n;
  n.carrier_60 = 0xF8;  // decay rate 8
  n.carrier_80 = 0x50;  // sustain level 5: 15 dB
  Play(s, n);
  Render(s, 2.0);
  EXPECT_EQ(s.Op(0, true).stage, EnvelopeStage::kSustain);
  EXPECT_EQ(s.Op(0, true).envelope, 5 * 16);
  // Without the sustain flag the sound goes on fading at the release rate.
  n.carrier_20 = 0x01;
  n.carrier_80 = 0x58;
  Synth t;
  Play(t, n);
  Render(t, 2.0);
  EXPECT_EQ(t.Op(0, true).envelope, pc::opl::kEnvelopeMax);
}

TEST(OplSynth, WaveformsHaveTheirShapes) {
  // Sign of each quarter of the period: +1, 0 or -1.
  const int shapes[4][4] = {{1, 1, -1, -1}, {1, 1, 0, 0}, {1, 1, 1, 1}, {1, 0, 1, 0}};
  for (int wave = 0; wave < 4; ++wave) {
    Synth s;
    Note n;
    n.fnum = 512;
    n.block = 1;  // a period of 1024 samples
    n.carrier_e0 = uint8_t(wave);
    Play(s, n);
    auto w = Render(s, 1024.0 * 3 / kSampleHz);
    for (int q = 0; q < 4; ++q) {
      int positive = 0, negative = 0, zero = 0;
      for (int i = 1024 + q * 256 + 8; i < 1024 + (q + 1) * 256 - 8; ++i) {
        if (w[size_t(i)] > 0) ++positive;
        else if (w[size_t(i)] < 0) ++negative;
        else ++zero;
      }
      int sign = positive > 200 ? 1 : negative > 200 ? -1 : zero > 200 ? 0 : 9;
      EXPECT_EQ(sign, shapes[wave][q]) << "waveform " << wave << " quarter " << q;
    }
  }
  // Without waveform select every operator plays the sine.
  Synth s;
  Note n;
  n.carrier_e0 = 3;
  Play(s, n);
  s.Write(0x01, 0x00);
  auto w = Render(s, 0.2);
  int negative = 0;
  for (int16_t v : w) negative += v < 0;
  EXPECT_GT(negative, int(w.size()) / 3);
}

TEST(OplSynth, ModulatorFeedsTheCarrierOrAddsToIt) {
  auto render = [](uint8_t c0, uint8_t mod_level) {
    Synth s;
    Note n;
    Play(s, n);
    s.Write(0x40, mod_level);
    s.Write(0x20, 0x21);  // the modulator sustained and started too
    s.Write(0x60, 0xF0);
    s.Write(0xC0, c0);
    s.Write(0xB0, 0x00);
    s.Write(0xB0, uint8_t(0x20 | (4 << 2) | (577 >> 8)));
    return Render(s, 0.2);
  };
  auto plain = render(0x00, 0x3F);
  auto modulated = render(0x00, 0x00);
  auto additive = render(0x01, 0x00);
  // FM keeps the carrier's level but changes its shape; the additive sum of two equal operators started
  // together is twice as loud.
  EXPECT_NEAR(Rms(modulated, 100, modulated.size()) / Rms(plain, 100, plain.size()), 1.0, 0.15);
  int differing = 0;
  for (size_t i = 0; i < plain.size(); ++i) differing += std::abs(plain[i] - modulated[i]) > 500;
  EXPECT_GT(differing, int(plain.size()) / 4);
  EXPECT_NEAR(Rms(additive, 100, additive.size()) / Rms(plain, 100, plain.size()), 2.0, 0.1);
  // Feedback bends the modulator's own sine.
  auto sum_without = render(0x01, 0x00);
  auto sum_with = render(0x07, 0x00);
  int bent = 0;
  for (size_t i = 0; i < sum_with.size(); ++i) bent += std::abs(sum_with[i] - sum_without[i]) > 300;
  EXPECT_GT(bent, int(sum_with.size()) / 4);
}

TEST(OplSynth, TremoloDeepensToAboutFiveDecibels) {
  for (bool deep : {true, false}) {
    Synth s;
    Note n;
    n.carrier_20 = 0xA1;  // tremolo on
    Play(s, n);
    s.Write(0xBD, deep ? 0x80 : 0x00);
    auto w = Render(s, 1.0);
    double lo = 1e9, hi = 0;
    for (size_t from = 2000; from + 512 < w.size(); from += 512) {
      double r = Rms(w, from, from + 512);
      lo = std::min(lo, r);
      hi = std::max(hi, r);
    }
    EXPECT_NEAR(20 * std::log10(hi / lo), deep ? 4.8 : 1.0, deep ? 0.6 : 0.4) << (deep ? "deep" : "shallow");
  }
}

TEST(OplSynth, VibratoSwingsThePitchByCents) {
  Synth s;
  Note n;
  n.fnum = 1000;
  n.carrier_20 = 0x61;  // vibrato on
  Play(s, n);
  s.Write(0xBD, 0x40);
  auto w = Render(s, 1.0);
  double lo = 1e9, hi = 0;
  for (size_t from = 0; from + 1024 <= w.size(); from += 1024) {
    std::vector<int16_t> part(w.begin() + ptrdiff_t(from), w.begin() + ptrdiff_t(from + 1024));
    double hz = MeasureHz(part);
    lo = std::min(lo, hz);
    hi = std::max(hi, hz);
  }
  double cents = 1200 * std::log2(hi / lo) / 2;
  EXPECT_NEAR(cents, 14, 4);
}

}  // namespace
