// Rhythm mode measured from the chip's samples: each drum's level against the same operator sounding a
// melodic sine, what each drum sounds made of the noise and the bits of the phases as the chip makes it,
// and the level the output rests at once everything has died away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "pc/chips/opl/synth.h"

namespace {

using pc::opl::EnvelopeStage;
using pc::opl::kSampleHz;
using pc::opl::Synth;

std::vector<int16_t> Render(Synth& s, double seconds) {
  std::vector<int16_t> out(size_t(seconds * kSampleHz));
  s.Generate(out.data(), out.size());
  return out;
}

double Rms(const std::vector<int16_t>& w) {
  double sum = 0;
  for (int16_t v : w) sum += double(v) * v;
  return std::sqrt(sum / double(w.size()));
}

double ZeroCrossingsPerSecond(const std::vector<int16_t>& w) {
  int crossings = 0;
  for (size_t i = 1; i < w.size(); ++i) crossings += (w[i - 1] < 0) != (w[i] < 0);
  return crossings * double(kSampleHz) / double(w.size());
}

// An operator set up as a steady, sustained voice at multiplier 1, at the given slot: full level at once.
void SteadyOperator(Synth& s, uint8_t slot, uint8_t level = 0x00) {
  s.Write(uint8_t(0x20 + slot), 0x21);
  s.Write(uint8_t(0x40 + slot), level);
  s.Write(uint8_t(0x60 + slot), 0xF0);
  s.Write(uint8_t(0x80 + slot), 0x0F);
  s.Write(uint8_t(0xE0 + slot), 0x00);
}
void Pitch(Synth& s, int channel, uint16_t fnum, uint8_t block) {
  s.Write(uint8_t(0xA0 + channel), uint8_t(fnum));
  s.Write(uint8_t(0xB0 + channel), uint8_t(block << 2 | fnum >> 8));  // the channel's own key stays up
}
double ChannelHz(uint16_t fnum, uint8_t block) { return fnum * std::pow(2.0, block) * kSampleHz / (1 << 20); }

// Power of the signal at one frequency (Goertzel), per sample.
double PowerAt(const std::vector<int16_t>& w, double hz) {
  double k = 2 * std::cos(2 * M_PI * hz / kSampleHz), s1 = 0, s2 = 0;
  for (int16_t v : w) {
    double s0 = v + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return (s1 * s1 + s2 * s2 - k * s1 * s2) / double(w.size()) / double(w.size());
}

// Channels 6..8 ready for the drums: the bass drum's modulator silent so the drum is a plain tone, the
// other operators steady; level_slot, if given, at total level 63 instead.
Synth DrumKit(int quiet_slot = -1) {
  Synth s;
  s.Write(0x01, 0x20);
  s.Write(0x30, 0x01);
  s.Write(0x50, 0x3F);
  s.Write(0x70, 0x00);
  s.Write(0x90, 0x0F);
  for (uint8_t slot : {0x13, 0x11, 0x14, 0x12, 0x15}) SteadyOperator(s, slot, slot == quiet_slot ? 0x3F : 0x00);
  s.Write(0xC6, 0x00);
  Pitch(s, 6, 400, 3);
  Pitch(s, 7, 500, 4);
  Pitch(s, 8, 350, 4);
  return s;
}

// The same operator settings as one melodic sine on channel 0: what a drum is measured against.
double MelodicSineRms() {
  Synth s;
  s.Write(0x20, 0x01);
  s.Write(0x40, 0x3F);
  SteadyOperator(s, 0x03);
  s.Write(0xC0, 0x00);
  s.Write(0xA0, uint8_t(500));
  s.Write(0xB0, uint8_t(0x20 | 4 << 2 | 500 >> 8));
  return Rms(Render(s, 0.5));
}

}  // namespace

// The chip adds the drum channels in twice. The bass drum and tom-tom are their operators' sines; the
// snare is a quarter wave's crest half the time and next to nothing the other half; the hi-hat is the
// sine at step 0xD0 or 0x34 of its half (as the noise picks), the cymbal at step 0x80. So against the
// same operator as a melodic sine: 6.0 dB louder each, the hi-hat 6.1.
TEST(OplRhythm, EachDrumSoundsTwiceAsLoudAsItsOperatorWouldInAMelodicChannel) {
  auto sine_at = [](int step) { return std::sin((step + 0.5) * M_PI / 512); };
  const double kHihat =
      20 * std::log10(2 * std::sqrt((std::pow(sine_at(0xD0), 2) + std::pow(sine_at(0x34), 2)) / 2) * std::sqrt(2.0));
  const double kCymbal = 20 * std::log10(2 * sine_at(0x80) * std::sqrt(2.0));
  const double kSnare = 20 * std::log10(2 * std::sqrt(0.5) * std::sqrt(2.0));
  struct Case {
    const char* drum;
    uint8_t bit;
    double db;
  };
  const double melodic = MelodicSineRms();
  for (Case c : {Case{"bass drum", 0x10, 6.02}, Case{"snare", 0x08, kSnare}, Case{"tom-tom", 0x04, 6.02},
                 Case{"cymbal", 0x02, kCymbal}, Case{"hi-hat", 0x01, kHihat}}) {
    Synth s = DrumKit();
    s.Write(0xBD, uint8_t(0x20 | c.bit));
    double db = 20 * std::log10(Rms(Render(s, 0.5)) / melodic);
    EXPECT_NEAR(db, c.db, 0.2) << c.drum;
  }
}

TEST(OplRhythm, BassDrumAndTomTomSoundAtTheirChannelsPitches) {
  struct Case {
    uint8_t bit;
    double hz;
  };
  for (Case c : {Case{0x10, ChannelHz(400, 3)}, Case{0x04, ChannelHz(350, 4)}}) {
    Synth s = DrumKit();
    s.Write(0xBD, uint8_t(0x20 | c.bit));
    auto w = Render(s, 0.5);
    EXPECT_NEAR(ZeroCrossingsPerSecond(w) / (2 * c.hz), 1.0, 0.01) << "drum bit " << int(c.bit);
  }
}

// The bass drum's channel set to add its operators: the modulator is not heard and does not modulate.
TEST(OplRhythm, AnAdditiveBassDrumIsItsCarrierAlone) {
  auto render = [](uint8_t c6) {
    Synth s = DrumKit();
    SteadyOperator(s, 0x10);  // the modulator at full level too
    s.Write(0xC6, c6);
    s.Write(0xBD, 0x30);
    return Render(s, 0.2);
  };
  Synth plain = DrumKit();
  plain.Write(0xC6, 0x01);  // (a silent modulator's -1s would move an FM carrier)
  plain.Write(0xBD, 0x30);
  auto carrier_alone = Render(plain, 0.2);
  EXPECT_EQ(render(0x01), carrier_alone);
  EXPECT_NE(render(0x00), carrier_alone);  // FM: the modulator bends the carrier
}

// The snare's half of the wave is bit 8 of the hi-hat's phase (channel 7's modulator), and the noise
// picks the crest of that half or its very start: a square at twice the hi-hat's pitch, its level
// rattling. Its own frequency plays no part.
TEST(OplRhythm, SnareIsTheHiHatsPhaseBitEightGatedByNoise) {
  Synth s = DrumKit();
  s.Write(0x34, 0x2F);  // the snare's own multiplier 15: nothing changes
  s.Write(0xBD, 0x28);
  auto w = Render(s, 0.5);
  double hz = 2 * ChannelHz(500, 4);
  EXPECT_NEAR(ZeroCrossingsPerSecond(w) / (2 * hz), 1.0, 0.01);
  double at_pitch = PowerAt(w, hz);
  for (double off : {0.5, 0.71, 1.37}) EXPECT_GT(at_pitch, 20 * PowerAt(w, hz * off)) << "at " << off << " x";
  int loud = 0, faint = 0;
  for (int16_t v : w) (std::abs(v) > 4000 ? loud : std::abs(v) < 100 ? faint : loud) += 1;
  EXPECT_NEAR(double(loud) / double(w.size()), 0.5, 0.03);
  EXPECT_NEAR(double(faint) / double(w.size()), 0.5, 0.03);
}

// Hi-hat and cymbal take the same half of the wave, from one mix of bits of the hi-hat's and the cymbal's
// phases; on it the cymbal always sounds step 0x80, the hi-hat one of two steps by the noise.
TEST(OplRhythm, HiHatAndCymbalShareTheHalfTheirPhasesMix) {
  Synth hats = DrumKit(0x15), cymbals = DrumKit(0x11);  // each with the other's operator 47 dB down
  hats.Write(0xBD, 0x23);
  cymbals.Write(0xBD, 0x23);
  auto h = Render(hats, 0.5), c = Render(cymbals, 0.5);
  int agree = 0, compared = 0;
  for (size_t i = 0; i < h.size(); ++i) {
    if (std::abs(h[i]) < 500 || std::abs(c[i]) < 500) continue;
    ++compared;
    agree += (h[i] < 0) == (c[i] < 0);
  }
  EXPECT_GT(compared, int(h.size()) * 9 / 10);
  EXPECT_EQ(agree, compared);
  // The cymbal holds one level, the hi-hat two of about 0.96 and 0.32 of it, about equally often.
  auto magnitude = [](int16_t v) { return v < 0 ? -(v + 1) : v; };
  int top = magnitude(
      *std::max_element(c.begin(), c.end(), [&](int16_t a, int16_t b) { return magnitude(a) < magnitude(b); }));
  int high = 0, low = 0;
  for (int16_t v : h) {
    double r = magnitude(v) * std::sin(128.5 * M_PI / 512) / top;
    high += std::abs(r - std::sin(208.5 * M_PI / 512)) < 0.03;
    low += std::abs(r - std::sin(52.5 * M_PI / 512)) < 0.03;
  }
  EXPECT_NEAR(double(high) / double(h.size()), 0.5, 0.05);
  EXPECT_NEAR(double(low) / double(h.size()), 0.5, 0.05);
}

// The noise behind the hi-hat is white: its level picks are uncorrelated from sample to sample.
TEST(OplRhythm, HiHatNoiseIsWhite) {
  Synth hats = DrumKit();
  hats.Write(0xBD, 0x21);
  auto h = Render(hats, 0.5);
  std::vector<double> loud(h.size());
  for (size_t i = 0; i < h.size(); ++i) loud[i] = std::abs(h[i]) > 5000 ? 1.0 : -1.0;
  double mean = std::accumulate(loud.begin(), loud.end(), 0.0) / double(loud.size());
  double sxy = 0, sxx = 0;
  for (size_t i = 1; i < loud.size(); ++i) {
    sxy += (loud[i] - mean) * (loud[i - 1] - mean);
    sxx += (loud[i] - mean) * (loud[i] - mean);
  }
  EXPECT_LT(std::abs(sxy / sxx), 0.05);
}

// Once every drum has died away the chip's output is not 0: an operator at full attenuation on the
// negative half of its wave gives -1, and the drum channels count twice. With the phases standing (the
// frequencies written 0, as a player's reset leaves them) the level is constant.
TEST(OplRhythm, AfterTheDrumsTheOutputRestsAtASmallNegativeLevel) {
  Synth s = DrumKit();
  for (uint8_t slot : {0x10, 0x13, 0x11, 0x14, 0x12, 0x15}) s.Write(uint8_t(0x80 + slot), 0x0F);
  s.Write(0xBD, 0x3F);
  Render(s, 0.1);
  s.Write(0xBD, 0x20);  // released at rate 15: gone within a few milliseconds
  auto tail = Render(s, 0.2);
  for (int op = 12; op < 18; ++op) ASSERT_EQ(s.Op(op / 2, op & 1).envelope, pc::opl::kEnvelopeMax) << op;
  std::vector<int16_t> rest(tail.begin() + ptrdiff_t(tail.size() / 2), tail.end());
  EXPECT_LT(std::accumulate(rest.begin(), rest.end(), 0.0) / double(rest.size()), -0.5);
  EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](int16_t v) { return v <= 0 && v >= -12; }));
  for (int c = 6; c < 9; ++c) Pitch(s, c, 0, 0);
  auto standing = Render(s, 0.1);
  EXPECT_TRUE(std::all_of(standing.begin() + 4, standing.end(), [&](int16_t v) { return v == standing.back(); }));
}

TEST(OplRhythm, DrumBitsKeyTheirOperatorsOnlyInRhythmMode) {
  Synth s = DrumKit();
  s.Write(0xBD, 0x10);  // rhythm mode off: the bit does nothing
  EXPECT_EQ(s.Op(6, true).stage, EnvelopeStage::kOff);
  s.Write(0xBD, 0x30);
  EXPECT_NE(s.Op(6, true).stage, EnvelopeStage::kOff);
  EXPECT_NE(s.Op(6, false).stage, EnvelopeStage::kOff);
  s.Write(0xBD, 0x20);  // let go: the release begins
  EXPECT_EQ(s.Op(6, true).stage, EnvelopeStage::kRelease);
  // A melodic note on channel 7 sounds as before once rhythm mode is off again.
  s.Write(0xBD, 0x00);
  s.Write(0xC7, 0x01);  // its two operators added, both at the channel's pitch
  s.Write(0xB7, uint8_t(0x20 | 4 << 2 | 500 >> 8));
  auto w = Render(s, 0.3);
  EXPECT_NEAR(ZeroCrossingsPerSecond(w) / (2 * ChannelHz(500, 4)), 1.0, 0.01);
}
