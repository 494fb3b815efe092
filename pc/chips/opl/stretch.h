// What the synthesis loops share: the stretches through which an operator's attenuation is one number
// (no envelope event, no tremolo step), and that attenuation.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "pc/chips/opl/envelope.h"
#include "pc/chips/opl/synth.h"

namespace pc::opl {

// Tremolo: a triangle of 210 steps of 64 samples (3.7 Hz), up to 4.8 dB deep or 1 dB shallow.
constexpr uint32_t kTremoloSteps = 210;
constexpr int kTremoloStepShift = 6;
constexpr uint32_t kTremoloStepSamples = 1u << kTremoloStepShift;

// The number of samples from the first of a stretch that the operators' envelopes and the tremolo stand
// still through: it ends with the first sample at which one of the envelopes has an event, before the
// tremolo moves on (if one of them has it), or at limit.
inline size_t StillStretch(std::initializer_list<Operator*> ops, uint32_t counter, size_t limit) {
  size_t length = limit;
  for (Operator* op : ops) {
    if (op->tremolo) length = std::min(length, size_t(kTremoloStepSamples - (counter & (kTremoloStepSamples - 1))));
    uint32_t ahead = SamplesToEnvelopeEvent(*op, counter);
    if (ahead < length) length = ahead + 1;
  }
  return length;
}

// An operator's attenuation through a stretch in which neither its envelope nor the tremolo moves, in
// the log domain (1/256 octave), capped at full attenuation: every output from there on is 0 or -1, and the sum
// with a wave step stays inside the linear table.
inline uint32_t LogAttenuation(const Operator& op, uint16_t tremolo) {
  uint32_t attenuation = uint32_t(op.envelope) + op.fixed_attenuation + (op.tremolo ? tremolo : 0);
  return std::min<uint32_t>(attenuation, kEnvelopeMax) << 3;
}

}  // namespace pc::opl
