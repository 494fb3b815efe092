#include "pc/chips/opl/synth.h"

#include <algorithm>
#include <initializer_list>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "pc/chips/opl/envelope.h"
#include "pc/chips/opl/stretch.h"
#include "pc/chips/opl/tables.h"

namespace pc::opl {
namespace {

// Operator slots as the register groups 20h..F5h number them: slot -> channel, and whether it is the
// channel's carrier. Slots 6, 7, 14, 15 and above 21 are holes in the register map.
struct Slot {
  int8_t channel;
  bool carrier;
};
// clang-format off
constexpr std::array<Slot, 32> kSlots = {{
    {0, false}, {1, false}, {2, false}, {0, true},  {1, true},  {2, true},  {-1, false}, {-1, false},
    {3, false}, {4, false}, {5, false}, {3, true},  {4, true},  {5, true},  {-1, false}, {-1, false},
    {6, false}, {7, false}, {8, false}, {6, true},  {7, true},  {8, true},  {-1, false}, {-1, false},
    {-1, false}, {-1, false}, {-1, false}, {-1, false}, {-1, false}, {-1, false}, {-1, false}, {-1, false},
}};
// clang-format on

// Vibrato moves the frequency number by up to its top three bits (1/128 of it), in eight steps of 1024
// samples (6.1 Hz): about 14 cents deep, 7 cents shallow.
constexpr std::array<int8_t, 8> kVibratoShape = {0, 1, 2, 1, 0, -1, -2, -1};
constexpr int kVibratoShift = 10;
// The longest block MixBlock makes at once.
constexpr size_t kBlock = 256;

constexpr uint8_t kChannelKey = 1, kDrumKey = 2;

// The drums and the operators they sound on, by their bit in BDh: bass drum (both of channel 6's),
// snare (channel 7's carrier), tom-tom (channel 8's modulator), top cymbal (channel 8's carrier) and
// hi-hat (channel 7's modulator).
struct Drum {
  uint8_t bit;
  int8_t ops[2];
};
constexpr Drum kDrums[5] = {{0x10, {12, 13}}, {0x08, {15, -1}}, {0x04, {16, -1}}, {0x02, {17, -1}}, {0x01, {14, -1}}};

}  // namespace

Synth::Synth() { Reset(); }

void Synth::Reset() {
  regs_.fill(0);
  ops_.fill(Operator{});
  channels_.fill(Channel{});
  waveform_select_ = note_select_ = deep_tremolo_ = deep_vibrato_ = rhythm_ = false;
  noise_ = 1;
  sample_counter_ = 0;
  vibrato_shape_ = 0;
  tremolo_ = 0;
  linear_ = LinearTable().data();
  for (int c = 0; c < kChannels; ++c) UpdateChannel(c);
  UpdateWaves();
}

void Synth::UpdateWaves() {
  for (Operator& op : ops_) op.wave = LinearWaveTable(waveform_select_ ? op.waveform : 0).data();
}

void Synth::Write(uint8_t reg, uint8_t value) {
  regs_[reg] = value;
  if (reg == 0x01) {
    waveform_select_ = (value & 0x20) != 0;
    UpdateWaves();
  } else if (reg == 0x08) {
    note_select_ = (value & 0x40) != 0;
    for (int c = 0; c < kChannels; ++c) UpdateChannel(c);
  } else if (reg == 0xBD) {
    deep_tremolo_ = (value & 0x80) != 0;
    deep_vibrato_ = (value & 0x40) != 0;
    for (int c = 0; c < kChannels; ++c) UpdateChannel(c);
    WriteRhythm(value);
  } else if (reg >= 0xA0 && reg <= 0xA8) {
    Channel& ch = channels_[reg - 0xA0];
    ch.fnum = uint16_t((ch.fnum & 0x300) | value);
    UpdateChannel(reg - 0xA0);
  } else if (reg >= 0xB0 && reg <= 0xB8) {
    int c = reg - 0xB0;
    Channel& ch = channels_[c];
    ch.fnum = uint16_t((ch.fnum & 0xFF) | ((value & 3) << 8));
    ch.block = (value >> 2) & 7;
    bool key = (value & 0x20) != 0;
    UpdateChannel(c);
    SetKey(ops_[OperatorIndex(c, false)], kChannelKey, key);
    SetKey(ops_[OperatorIndex(c, true)], kChannelKey, key);
    ch.key_on = key;
  } else if (reg >= 0xC0 && reg <= 0xC8) {
    Channel& ch = channels_[reg - 0xC0];
    ch.feedback = (value >> 1) & 7;
    ch.additive = (value & 1) != 0;
  } else {
    uint8_t group = reg & 0xE0;
    uint8_t slot = reg & 0x1F;
    if (group == 0x00 || group == 0xA0 || group == 0xC0) return;
    const Slot& s = kSlots[slot];
    if (s.channel < 0) return;
    WriteOperator(OperatorIndex(s.channel, s.carrier), group, value);
    UpdateOperator(s.channel, s.carrier);
  }
}

void Synth::WriteOperator(int op_index, uint8_t group, uint8_t value) {
  Operator& op = ops_[op_index];
  switch (group) {
    case 0x20:
      op.tremolo = value & 0x80;
      op.vibrato = value & 0x40;
      op.sustained = value & 0x20;
      op.key_scale_rate = value & 0x10;
      op.multiplier = value & 0x0F;
      break;
    case 0x40:
      op.key_scale_level = value >> 6;
      op.total_level = value & 0x3F;
      break;
    case 0x60:
      op.attack = value >> 4;
      op.decay = value & 0x0F;
      break;
    case 0x80:
      op.sustain_level = value >> 4;
      op.release = value & 0x0F;
      break;
    case 0xE0:
      op.waveform = value & 3;
      op.wave = LinearWaveTable(waveform_select_ ? op.waveform : 0).data();
      break;
  }
}

void Synth::UpdateChannel(int channel) {
  UpdateOperator(channel, false);
  UpdateOperator(channel, true);
}

// The chip's phase counter has two bits fewer than ours, and it halves twice on the way: the frequency
// number shifted by the block, then the product with twice the multiple. What those halvings drop, it
// never counts.
uint32_t Synth::PhaseStep(const Operator& op, const Channel& ch, int vibrato_offset) const {
  uint32_t fnum = uint32_t(int(ch.fnum) + vibrato_offset);  // vibrato never takes more than the number has
  return ((((fnum << ch.block) >> 1) * kMultiplierX2[op.multiplier]) >> 1) << 2;
}

void Synth::ApplyVibrato(Operator& op, const Channel& ch) {
  if (!op.vibrato || vibrato_shape_ == 0) {
    op.phase_step_now = op.phase_step;
    return;
  }
  int depth = (ch.fnum >> 7) * (vibrato_shape_ < 0 ? -vibrato_shape_ : vibrato_shape_);
  depth >>= deep_vibrato_ ? 1 : 2;
  op.phase_step_now = PhaseStep(op, ch, vibrato_shape_ < 0 ? -depth : depth);
}

void Synth::UpdateOperator(int channel, bool carrier) {
  Operator& op = ops_[OperatorIndex(channel, carrier)];
  const Channel& ch = channels_[channel];
  op.phase_step = PhaseStep(op, ch, 0);
  ApplyVibrato(op, ch);

  int key_code = ch.block * 2 + ((ch.fnum >> (note_select_ ? 8 : 9)) & 1);
  op.key_code_rate = uint8_t(op.key_scale_rate ? key_code : key_code >> 2);

  int ksl = 0;
  if (op.key_scale_level != 0) {
    ksl = KeyScaleLevelTable()[ch.fnum >> 6] - 8 * (7 - ch.block);
    if (ksl < 0) ksl = 0;
    ksl *= 4;                                       // to envelope units: 6 dB an octave
    static constexpr int kShift[4] = {0, 1, 2, 0};  // 3 dB, 1.5 dB, 6 dB an octave
    ksl >>= kShift[op.key_scale_level];
  }
  op.fixed_attenuation = uint16_t(op.total_level * 4 + ksl);
  UpdateEnvelopeRate(op);
}

// A key is down while the channel or the drum holds it; the envelope starts on the first and releases
// when both have let go.
void Synth::SetKey(Operator& op, uint8_t source, bool down) {
  uint8_t was = op.keys;
  op.keys = uint8_t(down ? (op.keys | source) : (op.keys & ~source));
  if (!was && op.keys) KeyOnEnvelope(op);
  else if (was && !op.keys) KeyOffEnvelope(op);
}

void Synth::WriteRhythm(uint8_t value) {
  rhythm_ = (value & 0x20) != 0;
  for (const Drum& drum : kDrums) {
    bool down = rhythm_ && (value & drum.bit);
    for (int8_t op : drum.ops)
      if (op >= 0) SetKey(ops_[size_t(op)], kDrumKey, down);
  }
}

inline void Synth::StepEnvelopeAt(Operator& op, uint32_t counter) { ClockEnvelope(op, counter); }

namespace {

// One output of the chip: a wave step's log attenuation plus the operator's, back to linear with the
// wave step's sign.
inline int32_t Sound(uint16_t wave_step, uint32_t log_attenuation, const int16_t* linear) {
  return linear[wave_step + log_attenuation];
}

// A channel's two operators over samples [from, to), their envelopes standing still.
template <bool kFeedback, bool kAdditive>
void SoundPair(Operator& mod, Operator& car, int feedback_shift, uint16_t tremolo, int32_t* mix, size_t from, size_t to,
               const int16_t* linear) {
  const uint32_t mod_log = LogAttenuation(mod, tremolo), car_log = LogAttenuation(car, tremolo);
  const uint16_t* mod_wave = mod.wave;
  const uint16_t* car_wave = car.wave;
  const uint32_t mod_step = mod.phase_step_now, car_step = car.phase_step_now;
  uint32_t mod_phase = mod.phase, car_phase = car.phase;
  int32_t out = mod.out, previous = mod.previous_out;
  for (size_t i = from; i < to; ++i) {
    uint32_t offset = kFeedback ? uint32_t((out + previous) >> feedback_shift) : 0;
    int32_t m = Sound(mod_wave[((mod_phase >> 11) + offset) & 1023], mod_log, linear);
    previous = out;
    out = m;
    uint32_t modulation = kAdditive ? 0 : uint32_t(m);
    int32_t k = Sound(car_wave[((car_phase >> 11) + modulation) & 1023], car_log, linear);
    mix[i] += kAdditive ? m + k : k;
    mod_phase = (mod_phase + mod_step) & 0x1FFFFF;
    car_phase = (car_phase + car_step) & 0x1FFFFF;
  }
  mod.phase = mod_phase;
  car.phase = car_phase;
  mod.out = out;
  mod.previous_out = previous;
}

using SoundPairFn = void (*)(Operator&, Operator&, int, uint16_t, int32_t*, size_t, size_t, const int16_t*);
constexpr SoundPairFn kSoundPair[2][2] = {{SoundPair<false, false>, SoundPair<false, true>},
                                          {SoundPair<true, false>, SoundPair<true, true>}};

// A channel's state through a stretch, with feedback and the connection as masks, so that two channels
// can run in one loop: each one's modulator waits on its own last outputs, and two such chains side by
// side keep the processor twice as busy.
struct Voice {
  const uint16_t* mod_wave;
  const uint16_t* car_wave;
  const int16_t* mod_linear;  // the linear table from the operator's attenuation on
  const int16_t* car_linear;
  uint32_t mod_phase, car_phase, mod_step, car_step;  // shifted up 11 bits: the counter wraps by itself
  int32_t out, previous;
  int feedback_shift;
  int32_t feedback_mask, modulation_mask, additive_mask;

  Voice() = default;
  Voice(const Operator& mod, const Operator& car, const Channel& ch, uint16_t tremolo, const int16_t* linear)
      : mod_wave(mod.wave),
        car_wave(car.wave),
        mod_linear(linear + LogAttenuation(mod, tremolo)),
        car_linear(linear + LogAttenuation(car, tremolo)),
        mod_phase(mod.phase << 11),
        car_phase(car.phase << 11),
        mod_step(mod.phase_step_now << 11),
        car_step(car.phase_step_now << 11),
        out(mod.out),
        previous(mod.previous_out),
        feedback_shift(9 - ch.feedback),
        feedback_mask(ch.feedback ? -1 : 0),
        modulation_mask(ch.additive ? 0 : -1),
        additive_mask(ch.additive ? -1 : 0) {}
  // The attenuations after an envelope event or a tremolo step; the rest of the state runs on.
  void Attenuate(const Operator& mod, const Operator& car, uint16_t tremolo, const int16_t* linear) {
    mod_linear = linear + LogAttenuation(mod, tremolo);
    car_linear = linear + LogAttenuation(car, tremolo);
  }
  void Store(Operator& mod, Operator& car) const {
    mod.phase = mod_phase >> 11;
    car.phase = car_phase >> 11;
    mod.out = out;
    mod.previous_out = previous;
  }
  inline int32_t Next() {
    uint32_t offset = uint32_t(((out + previous) >> feedback_shift) & feedback_mask);
    int32_t m = mod_linear[mod_wave[((mod_phase >> 22) + offset) & 1023]];
    previous = out;
    out = m;
    int32_t k = car_linear[car_wave[((car_phase >> 22) + uint32_t(m & modulation_mask)) & 1023]];
    mod_phase += mod_step;
    car_phase += car_step;
    return k + (m & additive_mask);
  }
  // The same for the usual channel, modulated with feedback, without the masks.
  inline int32_t NextModulated() {
    uint32_t offset = uint32_t((out + previous) >> feedback_shift);
    int32_t m = mod_linear[mod_wave[((mod_phase >> 22) + offset) & 1023]];
    previous = out;
    out = m;
    int32_t k = car_linear[car_wave[((car_phase >> 22) + uint32_t(m)) & 1023]];
    mod_phase += mod_step;
    car_phase += car_step;
    return k;
  }
  bool Modulated() const { return feedback_mask && modulation_mask; }
};

// Several voices side by side: each voice's feedback makes its samples a chain of dependent table
// reads, and chains of different voices overlap in the processor.
template <int N>
void SoundVoices(Voice* v, int32_t* mix, size_t from, size_t to) {
  bool modulated = true;
  for (int j = 0; j < N; ++j) modulated = modulated && v[j].Modulated();
  if (modulated) {
    for (size_t i = from; i < to; ++i) {
      int32_t sum = 0;
      for (int j = 0; j < N; ++j) sum += v[j].NextModulated();
      mix[i] += sum;
    }
    return;
  }
  for (size_t i = from; i < to; ++i) {
    int32_t sum = 0;
    for (int j = 0; j < N; ++j) sum += v[j].Next();
    mix[i] += sum;
  }
}

}  // namespace

// Until the next write an envelope only falls (its attenuation rises) outside the attack, and stands still
// in an attack at rate 0; tremolo only adds attenuation. So an operator whose attenuation leaves every
// wave step at 0 now stays so to the end of the block: it gives 0, or -1 on the negative half of a sine.
bool Synth::Silent(const Operator& op) {
  bool rising = op.stage == EnvelopeStage::kAttack && op.envelope_rate != 0;
  return !rising && uint32_t(op.envelope) + op.fixed_attenuation >= uint32_t(kEnvelopeInaudible);
}

namespace {

// Which of up to 64 samples from phase on, stepping by step, fall on the negative half of the wave, and
// which on the first wave step of a half (where one step back is the other half). Worked out a run of
// samples on one half at a time, so a low note costs a few runs.
struct HalfBits {
  uint64_t negative = 0, turn = 0;
};
uint64_t Samples(size_t from, size_t to) {  // from < to <= 64
  return (to >= 64 ? ~0ull : (1ull << to) - 1) & ~((1ull << from) - 1);
}
HalfBits Halves(uint32_t phase, uint32_t step, size_t length) {
  HalfBits bits;
  constexpr uint32_t kHalf = 1u << 20, kFirstStep = 1u << 11;
  if (step == 0) {
    if (phase & kHalf) bits.negative = Samples(0, length);
    if ((phase & (kHalf - 1)) < kFirstStep) bits.turn = Samples(0, length);
    return bits;
  }
  if (step > kHalf / 8) {  // halves shorter than eight samples: sample by sample
    size_t t = 0;
#ifdef __SSE2__
    // Four samples a go: the half bit moved up to the sign, and the turn as a step index of 0 in the half.
    const uint32_t up = step << 11;
    __m128i at = _mm_add_epi32(_mm_set1_epi32(int(phase << 11)), _mm_set_epi32(int(up * 3), int(up * 2), int(up), 0));
    const __m128i four = _mm_set1_epi32(int(up * 4)), turn_bits = _mm_set1_epi32(int(0x7FC00000));
    for (; t + 4 <= length; t += 4, at = _mm_add_epi32(at, four)) {
      bits.negative |= uint64_t(_mm_movemask_ps(_mm_castsi128_ps(at))) << t;
      __m128i index_in_half = _mm_and_si128(at, turn_bits);
      bits.turn |= uint64_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(index_in_half, _mm_setzero_si128()))))
                   << t;
    }
#endif
    for (; t < length; ++t) {
      uint32_t at = (phase + uint32_t(t) * step) & 0x1FFFFF;
      bits.negative |= uint64_t(at >> 20) << t;
      bits.turn |= uint64_t((at & (kHalf - 1)) < kFirstStep) << t;
    }
    return bits;
  }
  // Each run's length is a division by the step; a reciprocal makes it a product, put right by a step.
  const uint64_t reciprocal = (uint64_t(1) << 32) / step;
  auto samples_to = [&](uint32_t distance) {  // the first t with t * step >= distance
    uint32_t t = uint32_t((uint64_t(distance) * reciprocal) >> 32);
    while (uint64_t(t) * step < distance) ++t;
    return size_t(t);
  };
  for (size_t t = 0; t < length;) {
    uint32_t within = phase & (kHalf - 1);
    size_t run = samples_to(kHalf - within);
    size_t end = std::min(length, t + run);
    if (phase & kHalf) bits.negative |= Samples(t, end);
    if (within < kFirstStep) bits.turn |= Samples(t, std::min(end, t + samples_to(kFirstStep - within)));
    phase = (phase + uint32_t(run) * step) & 0x1FFFFF;
    t += run;
  }
  return bits;
}

// Takes 1 from each of length samples whose bit is set, eight at a time.
void SubtractBits(int32_t* mix, uint64_t bits, size_t length) {
  static const auto kOnes = [] {
    std::array<std::array<int32_t, 8>, 256> t{};
    for (size_t byte = 0; byte < 256; ++byte)
      for (size_t j = 0; j < 8; ++j) t[byte][j] = int32_t((byte >> j) & 1);
    return t;
  }();
  size_t t = 0;
  for (; t + 8 <= length; t += 8, bits >>= 8) {
    const auto& ones = kOnes[bits & 0xFF];
    for (size_t j = 0; j < 8; ++j) mix[t + j] -= ones[j];
  }
  for (; t < length; ++t, bits >>= 1) mix[t] -= int32_t(bits & 1);
}

// What a channel whose two operators are past hearing gives through n samples: only the signs of its
// sines, 0 or -1. The modulator's -1 still moves the carrier's wave (and, fed back, its own) one step
// back, which changes a sign only on the first step of a half.
void AddRestLevel(Operator& mod, const Operator& car, const Channel& ch, int32_t* mix, size_t n) {
  const uint16_t* sine = LinearWaveTable(0).data();
  const bool mod_sine = mod.wave == sine, car_sine = car.wave == sine;
  if (!mod_sine) {  // the modulator gives 0 throughout
    mod.previous_out = n >= 2 ? 0 : mod.out;
    mod.out = 0;
    if (!car_sine) return;
  }
  auto negative = [](uint32_t index) { return int32_t(index << 22) >> 31; };  // bit 9: -1 or 0
  const uint32_t mod_step = mod.phase_step_now, car_step = car.phase_step_now;
  const int32_t modulation_mask = ch.additive ? 0 : -1;
  uint32_t mod_phase = mod.phase, car_phase = car.phase;
  int32_t out = mod.out, previous = mod.previous_out;
  size_t i = 0;
  // The first samples, while the feedback still carries what the modulator gave while it sounded.
  auto small = [](int32_t v) { return v == 0 || v == -1; };
  for (; i < n && mod_sine && !(small(out) && small(previous)); ++i) {
    int32_t feedback = ch.feedback ? (out + previous) >> (9 - ch.feedback) : 0;
    int32_t m = negative((mod_phase >> 11) + uint32_t(feedback));
    previous = out;
    out = m;
    int32_t k = car_sine ? negative((car_phase >> 11) + uint32_t(m & modulation_mask)) : 0;
    mix[i] += ch.additive ? k + m : k;
    mod_phase = (mod_phase + mod_step) & 0x1FFFFF;
    car_phase = (car_phase + car_step) & 0x1FFFFF;
  }
  // From here the fed back value is -1 when either of the last two outputs was, else 0.
  bool last = out != 0, before = previous != 0;
  while (i < n) {
    size_t length = std::min<size_t>(64, n - i);
    HalfBits m = mod_sine ? Halves(mod_phase, mod_step, length) : HalfBits{};
    if (ch.feedback) {
      for (uint64_t turns = m.turn; turns; turns &= turns - 1) {
        int t = __builtin_ctzll(turns);
        bool one_back = t >= 1 ? (m.negative >> (t - 1)) & 1 : last;
        bool two_back = t >= 2 ? (m.negative >> (t - 2)) & 1 : t == 1 ? last : before;
        if (one_back || two_back) m.negative ^= 1ull << t;
      }
    }
    HalfBits c = car_sine ? Halves(car_phase, car_step, length) : HalfBits{};
    uint64_t k = ch.additive ? c.negative : c.negative ^ (m.negative & c.turn);
    uint64_t added = ch.additive ? m.negative : 0;
    SubtractBits(mix + i, k, length);
    if (added) SubtractBits(mix + i, added, length);
    before = length >= 2 ? (m.negative >> (length - 2)) & 1 : last;
    last = (m.negative >> (length - 1)) & 1;
    mod_phase = (mod_phase + uint32_t(length) * mod_step) & 0x1FFFFF;
    car_phase = (car_phase + uint32_t(length) * car_step) & 0x1FFFFF;
    i += length;
  }
  if (mod_sine) {
    mod.out = last ? -1 : 0;
    mod.previous_out = before ? -1 : 0;
  }
}

}  // namespace

// The kept channels at rest through the n samples from counter: no drums among them, every one past hearing
// with its phases standing (frequency 0, as a player's reset leaves them) and its feedback settled, no envelope
// moving. The output is then one level, which a silent chip is made of at no cost.
bool Synth::Resting(uint32_t counter, size_t n, int32_t* level) {
  if (rhythm_ && (kept_ & kDrumChannels)) return false;
  int channels = rhythm_ ? 6 : kChannels;
  const uint16_t* sine = LinearWaveTable(0).data();
  auto negative = [](uint32_t index) { return int32_t(index << 22) >> 31; };
  int32_t sum = 0;
  for (int c = 0; c < channels; ++c) {
    if (!Kept(c)) continue;
    Operator& mod = ops_[c * 2];
    Operator& car = ops_[c * 2 + 1];
    const Channel& ch = channels_[c];
    bool heard = Heard(c);  // one only followed has to stand still
    if ((heard && (!Silent(mod) || !Silent(car))) || mod.phase_step_now || car.phase_step_now) return false;
    if (SamplesToEnvelopeEvent(mod, counter) < n || SamplesToEnvelopeEvent(car, counter) < n) return false;
    if (!heard) continue;
    int32_t m = 0;
    if (mod.wave == sine) {
      int32_t feedback = ch.feedback ? (mod.out + mod.previous_out) >> (9 - ch.feedback) : 0;
      m = negative((mod.phase >> 11) + uint32_t(feedback));
    }
    if (m != mod.out || m != mod.previous_out) return false;
    int32_t k = car.wave == sine ? negative((car.phase >> 11) + uint32_t(ch.additive ? 0 : m)) : 0;
    sum += ch.additive ? k + m : k;
  }
  *level = sum;
  return true;
}

// A block of a channel both of whose operators are past hearing: its rest level, and what outlasts the
// block kept up exactly as the sounding loop would leave it — the envelopes stepped where they step, the
// phases moved on.
void Synth::PassSilently(int c, int32_t* mix, uint32_t counter, size_t n) {
  AddRestLevel(ops_[c * 2], ops_[c * 2 + 1], channels_[c], mix, n);
  Follow(c, counter, n);
}

// A channel moved on through n samples without a sound: its envelopes stepped where they step, its phases
// on. What it feeds back is left behind, as only a copy that makes the channel needs it.
void Synth::Follow(int c, uint32_t counter, size_t n) {
  Operator& mod = ops_[c * 2];
  Operator& car = ops_[c * 2 + 1];
  size_t made = 0;
  while (made < n) {
    if (mod.stage == EnvelopeStage::kOff && car.stage == EnvelopeStage::kOff) break;
    made += StillStretch({&mod, &car}, counter + uint32_t(made), n - made);
    StepEnvelopeAt(mod, counter + uint32_t(made - 1));
    StepEnvelopeAt(car, counter + uint32_t(made - 1));
  }
  mod.phase = (mod.phase + uint32_t(n) * mod.phase_step_now) & 0x1FFFFF;
  car.phase = (car.phase + uint32_t(n) * car.phase_step_now) & 0x1FFFFF;
}

// A sounding channel from sample from of the block on.
void Synth::SoundChannel(int c, size_t from, const uint16_t* tremolo, int32_t* mix, size_t n, uint32_t counter) {
  Operator& mod = ops_[c * 2];
  Operator& car = ops_[c * 2 + 1];
  const Channel& ch = channels_[c];
  SoundPairFn sound = kSoundPair[ch.feedback != 0][ch.additive];
  int feedback_shift = 9 - ch.feedback;
  for (size_t i = from; i < n;) {
    size_t end = i + StillStretch({&mod, &car}, counter + uint32_t(i), n - i);
    sound(mod, car, feedback_shift, tremolo[i], mix, i, end, linear_);
    StepEnvelopeAt(mod, counter + uint32_t(end - 1));
    StepEnvelopeAt(car, counter + uint32_t(end - 1));
    i = end;
  }
}

// Sounding channels side by side.
template <int N>
void Synth::SoundChannels(const int* c, const uint16_t* tremolo, int32_t* mix, size_t n, uint32_t counter) {
  Operator* mods[N];
  Operator* cars[N];
  Voice voices[N] = {};
  for (int j = 0; j < N; ++j) {
    mods[j] = &ops_[c[j] * 2];
    cars[j] = &ops_[c[j] * 2 + 1];
    voices[j] = Voice(*mods[j], *cars[j], channels_[c[j]], tremolo[0], linear_);
  }
  for (size_t i = 0; i < n;) {
    size_t end = n;
    for (int j = 0; j < N; ++j) end = i + StillStretch({mods[j], cars[j]}, counter + uint32_t(i), end - i);
    SoundVoices<N>(voices, mix, i, end);
    uint32_t last = counter + uint32_t(end - 1);
    for (int j = 0; j < N; ++j) {
      StepEnvelopeAt(*mods[j], last);
      StepEnvelopeAt(*cars[j], last);
    }
    i = end;
    if (i < n) {
      for (int j = 0; j < N; ++j) voices[j].Attenuate(*mods[j], *cars[j], tremolo[i], linear_);
    }
  }
  for (int j = 0; j < N; ++j) voices[j].Store(*mods[j], *cars[j]);
}

// Channel by channel over blocks that end where the vibrato steps, so each channel's state stays at hand
// through a block, and within a block over stretches in which no envelope of the channel steps, so each
// operator's attenuation is fixed there; the result is the same as sample by sample. Returns how many of
// count samples the block made.
size_t Synth::MixBlock(int32_t* mix, size_t count) {
  std::array<uint16_t, kBlock> tremolo;
  uint32_t counter = sample_counter_;
  if ((counter & ((1u << kVibratoShift) - 1)) == 0) {
    vibrato_shape_ = kVibratoShape[(counter >> kVibratoShift) & 7];
    for (int c = 0; c < kChannels; ++c) {
      ApplyVibrato(ops_[c * 2], channels_[c]);
      ApplyVibrato(ops_[c * 2 + 1], channels_[c]);
    }
  }
  size_t to_vibrato = (1u << kVibratoShift) - (counter & ((1u << kVibratoShift) - 1));
  size_t n = std::min({count, kBlock, to_vibrato});
  sample_counter_ += uint32_t(n);
  int32_t rest = 0;
  if (Resting(counter, n, &rest)) {
    std::fill_n(mix, n, rest);
    noise_ = NoiseAfter(noise_, uint32_t(n));
    return n;
  }
  for (size_t i = 0; i < n;) {  // one value through each tremolo step
    uint32_t at = counter + uint32_t(i);
    uint32_t step = (at >> kTremoloStepShift) % kTremoloSteps;
    uint32_t triangle = step <= kTremoloSteps / 2 ? step : kTremoloSteps - step;
    tremolo_ = uint16_t(deep_tremolo_ ? triangle >> 2 : triangle >> 4);
    size_t end = std::min(n, i + (kTremoloStepSamples - (at & (kTremoloStepSamples - 1))));
    std::fill(tremolo.begin() + ptrdiff_t(i), tremolo.begin() + ptrdiff_t(end), tremolo_);
    i = end;
  }
  std::fill_n(mix, n, 0);
  int melodic = rhythm_ ? 6 : kChannels;  // with the drums on, channel 6 is the bass drum
  int sounding[kChannels];
  int voices = 0;
  for (int c = 0; c < melodic; ++c) {
    if (!Kept(c)) continue;
    if (!Heard(c)) Follow(c, counter, n);
    else if (Silent(ops_[c * 2]) && Silent(ops_[c * 2 + 1])) PassSilently(c, mix, counter, n);
    else sounding[voices++] = c;
  }
  int v = 0;
  for (; v + 4 <= voices; v += 4) SoundChannels<4>(sounding + v, tremolo.data(), mix, n, counter);
  if (voices - v == 3) SoundChannels<3>(sounding + v, tremolo.data(), mix, n, counter);
  else if (voices - v == 2) SoundChannels<2>(sounding + v, tremolo.data(), mix, n, counter);
  else if (voices - v == 1) SoundChannel(sounding[v], 0, tremolo.data(), mix, n, counter);
  if (rhythm_ && Heard(6)) {
    GenerateDrums(mix, tremolo.data(), n, counter);
  } else if (rhythm_ && Kept(6)) {
    // Unheard, yet what the drums leave in the hi-hat's and the tom-tom's outputs is what channels 7 and 8
    // feed back once the drums are off.
    std::array<int32_t, kBlock> unheard{};
    GenerateDrums(unheard.data(), tremolo.data(), n, counter);
  } else {
    noise_ = NoiseAfter(noise_, uint32_t(n));
  }
  return n;
}

void Synth::Generate(int16_t* out, size_t count) {
  std::array<int32_t, kBlock> mix;
  while (count > 0) {
    size_t n = MixBlock(mix.data(), count);
    for (size_t i = 0; i < n; ++i) out[i] = int16_t(std::clamp(mix[i], -32768, 32767));
    out += n;
    count -= n;
  }
}

void Synth::GenerateSums(int32_t* out, size_t count) {
  while (count > 0) {
    size_t n = MixBlock(out, count);
    out += n;
    count -= n;
  }
}

void Synth::TakeChannels(const Synth& from, uint16_t channels) {
  for (int c = 0; c < kChannels; ++c) {
    if (!((channels >> c) & 1)) continue;
    channels_[c] = from.channels_[c];
    ops_[c * 2] = from.ops_[c * 2];
    ops_[c * 2 + 1] = from.ops_[c * 2 + 1];
  }
}

}  // namespace pc::opl
