// Releases measured against the application manual's rate tables: a carrier released from the sustain
// level its decay reached, and three additive channels with key scale rate released together, each
// operator at the pace its own key code gives. Also the fastest attacks, and the end of a release.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "pc/chips/opl/synth.h"
#include "pc_opl/sample_count.h"

namespace {

using pc::opl::EnvelopeStage;
using pc::opl::kSampleHz;
using pc::opl::Synth;

// The manual's decay table (0 to 96 dB) for rates 4R + Rks with R = 1, each further R halving it, in
// periods of 20 us, one of the chip's samples; its 96 dB are 479.5 of the envelope's 0.1875 dB steps.
constexpr double kDecayMs[4] = {39280.64, 31416.32, 26173.44, 22446.08};
constexpr double kTableDecaySteps = 479.5;
double SamplesPerStep(int rate) {  // rate = 4R + Rks, 4..59
  return kDecayMs[rate & 3] * 50.0 / std::pow(2.0, rate / 4 - 1) / kTableDecaySteps;
}

using opltest::SamplesUntil;

struct Voice {
  uint8_t op_20, op_60, op_80;
};

// Channel c's two operators alike, at full level.
void SetChannel(Synth& s, int c, const Voice& v, uint8_t c0) {
  static const uint8_t kSlot[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
  for (uint8_t slot : {kSlot[c], uint8_t(kSlot[c] + 3)}) {
    s.Write(uint8_t(0x20 + slot), v.op_20);
    s.Write(uint8_t(0x40 + slot), 0x00);
    s.Write(uint8_t(0x60 + slot), v.op_60);
    s.Write(uint8_t(0x80 + slot), v.op_80);
  }
  s.Write(uint8_t(0xC0 + c), c0);
}

void Key(Synth& s, int c, uint16_t fnum, uint8_t block, bool on) {
  s.Write(uint8_t(0xA0 + c), uint8_t(fnum));
  s.Write(uint8_t(0xB0 + c), uint8_t((on ? 0x20 : 0) | block << 2 | fnum >> 8));
}

// Release rate 6 from the sustain level a decay left: from there the envelope falls at the release's
// pace, step for step, to the bottom, and the level heard falls at the table's decibels a second.
TEST(OplEnvelope, ACarrierReleasedFromItsSustainLevelFallsAtTheReleaseRate) {
  for (int rks = 0; rks < 4; ++rks) {
    Synth s;
    s.Write(0x20, 0x01);
    s.Write(0x40, 0x3F);  // the modulator silent: the carrier a plain sine
    s.Write(0x23, 0x3F);  // sustained, key scale rate on, multiplier 15: whole periods in each window
    s.Write(0x43, 0x00);
    s.Write(0x63, 0xF8);  // instant attack, decay rate 8
    s.Write(0x83, 0x46);  // sustain level 4 (12 dB), release rate 6
    uint16_t fnum = (rks & 1) ? 1000 : 500;
    uint8_t block = uint8_t(rks >> 1);
    Key(s, 0, fnum, block, true);
    const pc::opl::Operator& car = s.Op(0, true);
    SamplesUntil(
        s, [&] { return car.stage == EnvelopeStage::kSustain; }, 2);
    ASSERT_EQ(car.stage, EnvelopeStage::kSustain);
    ASSERT_EQ(car.envelope, 4 * 16);
    Key(s, 0, fnum, block, false);
    Synth twin = s;
    const double step = SamplesPerStep(24 + rks);
    size_t to_480 = SamplesUntil(
        twin, [&] { return twin.Op(0, true).envelope >= 480; }, 60);
    EXPECT_NEAR(double(to_480) / ((480 - 64) * step), 1.0, 0.01) << "Rks " << rks;
    // The level heard, window by window, over 30 dB from the sustain level. Lower down the bit-inverted
    // negative half (a sample's magnitude one more than the positive one's) props the level up by a few
    // per cent of a shrinking wave, and a fit reaching there comes out slower than the envelope.
    const size_t window = 2048;
    std::vector<double> db;
    std::vector<int16_t> w(window);
    do {
      s.Generate(w.data(), w.size());
      double sum = 0;
      for (int16_t v : w) sum += double(v) * v;
      db.push_back(10 * std::log10(sum / double(window)));
    } while (db.back() > db.front() - 30);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int points = 0;
    for (size_t k = 1; k + 1 < db.size(); ++k, ++points) {
      double t = double(k) * window / kSampleHz;
      sx += t;
      sy += db[k];
      sxx += t * t;
      sxy += t * db[k];
    }
    double fitted = -(points * sxy - sx * sy) / (points * sxx - sx * sx);
    double table = 0.1875 / (step / kSampleHz);
    EXPECT_NEAR(fitted / table, 1.0, 0.01) << "Rks " << rks << ": " << fitted << " dB/s";
  }
}

// Three channels adding their operators, key scale rate on, at key codes 5, 10 and 15, released at once:
// every one of the six operators falls at the pace of release rate 4R plus its own key code.
TEST(OplEnvelope, AdditiveChannelsWithKeyScaleRateReleaseEachAtItsOwnRate) {
  struct Note {
    uint16_t fnum;
    uint8_t block;
    int key_code;
  };
  const Note notes[3] = {{0x2A0, 2, 5}, {0x1A0, 5, 10}, {0x2C0, 7, 15}};
  constexpr int kRelease = 5;
  Synth s;
  for (int c = 0; c < 3; ++c) {
    SetChannel(s, c, Voice{0x31, 0xF0, uint8_t(kRelease)}, 0x01);
    Key(s, c, notes[c].fnum, notes[c].block, true);
  }
  std::vector<int16_t> w(500);
  s.Generate(w.data(), w.size());
  for (int c = 0; c < 3; ++c) Key(s, c, notes[c].fnum, notes[c].block, false);
  size_t reached[3][2] = {};
  size_t samples = 0;
  int16_t one;
  while (samples < size_t(20 * kSampleHz)) {
    s.Generate(&one, 1);
    ++samples;
    bool all = true;
    for (int c = 0; c < 3; ++c)
      for (int op = 0; op < 2; ++op) {
        if (!reached[c][op] && s.Op(c, op).envelope >= 480) reached[c][op] = samples;
        all = all && reached[c][op];
      }
    if (all) break;
  }
  for (int c = 0; c < 3; ++c)
    for (int op = 0; op < 2; ++op) {
      double expected = 480 * SamplesPerStep(4 * kRelease + notes[c].key_code);
      EXPECT_NEAR(double(reached[c][op]) / expected, 1.0, 0.01) << "channel " << c << (op ? " carrier" : " modulator");
    }
}

// From level 504 (the top six bits all set) the chip takes an envelope as done and sets it to full
// attenuation at once, whatever the rate; a note struck again attacks from there.
TEST(OplEnvelope, AReleaseEndsAtLevel504) {
  Synth s;
  SetChannel(s, 0, Voice{0x21, 0xF0, 0x01}, 0x01);  // release rate 1: a step every 16384 samples
  Key(s, 0, 400, 4, true);
  std::vector<int16_t> w(100);
  s.Generate(w.data(), w.size());
  Key(s, 0, 400, 4, false);
  const pc::opl::Operator& car = s.Op(0, true);
  SamplesUntil(
      s, [&] { return car.envelope >= 504; }, 200);
  ASSERT_EQ(car.envelope, 504);
  s.Generate(w.data(), 1);
  EXPECT_EQ(car.envelope, pc::opl::kEnvelopeMax);
  EXPECT_EQ(car.stage, EnvelopeStage::kOff);
}

// From rate 53 on the chip closes a quarter of the distance left in one step where slower rates close
// an eighth: the first steps go as fast as the table's halving, the last ones (a unit at a time) not,
// so the attack comes out up to an eighth longer than the table, never shorter.
TEST(OplEnvelope, TheFastestAttacksComeWithinAnEighthOfTheTable) {
  constexpr double kAttackMs[4] = {2826.24, 2252.80, 1884.16, 1597.44};
  for (int rate : {53, 54, 55, 56, 57, 58, 59}) {
    int r = rate / 4, rks = rate % 4;
    Synth s;
    s.Write(0x20, 0x01);
    s.Write(0x40, 0x3F);
    s.Write(0x23, 0x31);
    s.Write(0x63, uint8_t(r << 4));
    uint16_t fnum = uint16_t(300 | ((rks & 1) ? 0x200 : 0));
    Key(s, 0, fnum, uint8_t(rks >> 1), true);
    double samples = double(SamplesUntil(
        s, [&] { return s.Op(0, true).envelope == 0; }, 1));
    double table = kAttackMs[rks] * 50.0 / std::pow(2.0, r - 1);
    EXPECT_GE(samples, table - 1) << "rate " << rate;
    EXPECT_LE(samples, table * 1.125 + 1) << "rate " << rate;
  }
}

}  // namespace
