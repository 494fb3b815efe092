#include "pc/chips/opl/envelope.h"

#include <algorithm>

#include "pc/chips/opl/tables.h"

namespace pc::opl {
namespace {

// From this level on, outside the attack, the envelope is taken as done and set to full attenuation
// (the chip looks at the top six bits of the level only).
constexpr int kEnvelopeDone = 0x1F8;

// The sustain level as the level's top five bits: setting 15 is the bottom (93 dB), not 45 dB.
int SustainLevel(const Operator& op) { return op.sustain_level == 15 ? 31 : op.sustain_level; }

int StageRate(const Operator& op) {
  switch (op.stage) {
    case EnvelopeStage::kAttack: return op.attack;
    case EnvelopeStage::kDecay: return op.decay;
    case EnvelopeStage::kSustain: return op.sustained ? 0 : op.release;
    case EnvelopeStage::kRelease: return op.release;
    case EnvelopeStage::kOff: return 0;
  }
  return 0;
}

int AttackRate(const Operator& op) { return op.attack == 0 ? 0 : std::min(63, op.attack * 4 + op.key_code_rate); }

// A stage change or the jump to silence that the next sample makes, whatever the clock.
bool Pending(const Operator& op) {
  switch (op.stage) {
    case EnvelopeStage::kAttack: return op.envelope == 0;
    case EnvelopeStage::kDecay:
      if ((op.envelope >> 4) == SustainLevel(op)) return true;
      [[fallthrough]];
    case EnvelopeStage::kSustain:
    case EnvelopeStage::kRelease: return op.envelope >= kEnvelopeDone && op.envelope != kEnvelopeMax;
    case EnvelopeStage::kOff: return false;
  }
  return false;
}

void SetStage(Operator& op, EnvelopeStage stage) {
  if (stage == EnvelopeStage::kRelease && op.envelope == kEnvelopeMax) stage = EnvelopeStage::kOff;
  op.stage = stage;
  UpdateEnvelopeRate(op);
}

}  // namespace

void UpdateEnvelopeRate(Operator& op) {
  int rate = StageRate(op);
  rate = rate == 0 ? 0 : std::min(63, rate * 4 + op.key_code_rate);
  // The fastest attack rates jump to full level at the key-on and never step: an attack switched to one
  // of them on the way stays where it is.
  if (op.stage == EnvelopeStage::kAttack && rate >= 60) rate = 0;
  op.envelope_rate = uint8_t(rate);
  op.event_known = false;
}

void KeyOnEnvelope(Operator& op) {
  op.phase = 0;
  if (AttackRate(op) >= 60) op.envelope = 0;
  SetStage(op, EnvelopeStage::kAttack);
}

void KeyOffEnvelope(Operator& op) {
  if (op.stage != EnvelopeStage::kOff) SetStage(op, EnvelopeStage::kRelease);
}

void ClockEnvelopeEvent(Operator& op, uint32_t s) {
  op.event_known = false;
  int shift = EnvelopeShift(op.envelope_rate, s);
  int level = op.envelope;
  switch (op.stage) {
    case EnvelopeStage::kAttack:
      if (level == 0) {
        SetStage(op, EnvelopeStage::kDecay);
      } else if (shift) {
        // Each step closes a part of the distance left (an exponential rise in level): the bits of the
        // level inverted, shifted down.
        op.envelope = uint16_t(level + (~level >> (4 - shift)));
      }
      return;
    case EnvelopeStage::kDecay:
    case EnvelopeStage::kSustain:
    case EnvelopeStage::kRelease:
      if (level >= kEnvelopeDone) {
        op.envelope = kEnvelopeMax;
        if (op.stage == EnvelopeStage::kRelease) SetStage(op, EnvelopeStage::kOff);
      } else if (op.stage == EnvelopeStage::kDecay && (level >> 4) == SustainLevel(op)) {
        SetStage(op, EnvelopeStage::kSustain);
      } else if (shift) {
        op.envelope = uint16_t(level + (1 << (shift - 1)));
      }
      return;
    case EnvelopeStage::kOff: return;
  }
}

uint32_t WorkOutEnvelopeEvent(Operator& op, uint32_t s) {
  uint32_t ahead = Pending(op)                       ? 0
                   : op.stage == EnvelopeStage::kOff ? UINT32_MAX
                                                     : SamplesToEnvelopeShift(op.envelope_rate, s);
  op.next_event = s + std::min<uint32_t>(ahead, 1u << 30);
  op.event_known = true;
  return op.next_event - s;
}

}  // namespace pc::opl
