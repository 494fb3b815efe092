// An operator's envelope as the chip's envelope generator runs it, sample by sample: the stage's rate on
// the chip's envelope clock, the stage changes, and the jump to silence near the bottom. Between two of
// its events (a step, or a stage change waiting for its sample) an envelope stands still, so callers
// clock it only there.
#pragma once
#include <cstdint>

#include "pc/chips/opl/synth.h"

namespace pc::opl {

// An envelope from this level down (0.1875 dB units) comes out of every wave step as 0.
constexpr int kEnvelopeInaudible = 384;

// The rate the operator's stage runs at on the envelope clock, from its registers and key scale.
void UpdateEnvelopeRate(Operator& op);
void KeyOnEnvelope(Operator& op);
void KeyOffEnvelope(Operator& op);
void ClockEnvelopeEvent(Operator& op, uint32_t s);
uint32_t WorkOutEnvelopeEvent(Operator& op, uint32_t s);

// One sample of the envelope generator at sample counter s.
inline void ClockEnvelope(Operator& op, uint32_t s) {
  if (op.event_known && s != op.next_event) return;
  ClockEnvelopeEvent(op, s);
}

// How many samples after s the envelope's next event comes (0: at s), at least 2^30 for none. Worked out
// once for each state of the envelope.
inline uint32_t SamplesToEnvelopeEvent(Operator& op, uint32_t s) {
  if (op.event_known && int32_t(op.next_event - s) >= 0) return op.next_event - s;
  return WorkOutEnvelopeEvent(op, s);
}

}  // namespace pc::opl
