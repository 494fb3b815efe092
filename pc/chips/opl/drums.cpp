// Rhythm mode's five drums on channels 6 to 8. Each drum's operator keeps its own envelope, level,
// tremolo and waveform and its phase counter runs as ever; what changes is the wave step it sounds:
// - bass drum: channel 6 as an FM pair, but only its carrier is heard, unmodulated when the channel is
//   set to add its operators;
// - tom-tom (channel 8's modulator): its own phase, without feedback;
// - hi-hat (channel 7's modulator) and top cymbal (channel 8's carrier): one of two steps on either half of
//   the wave, chosen by a mix of bits of their two phases, the hi-hat's also by the noise;
// - snare drum (channel 7's carrier): a quarter of the wave chosen by bit 8 of the hi-hat's phase and the
//   noise.
// The chip adds the drum channels into its output twice.
#include "pc/chips/opl/stretch.h"
#include "pc/chips/opl/synth.h"
#include "pc/chips/opl/tables.h"

namespace pc::opl {

void Synth::GenerateDrums(int32_t* mix, const uint16_t* tremolo, size_t n, uint32_t counter) {
  Operator& bass_mod = ops_[12];
  Operator& bass = ops_[13];
  Operator& hihat = ops_[14];
  Operator& snare = ops_[15];
  Operator& tom = ops_[16];
  Operator& cymbal = ops_[17];
  Operator* const all[] = {&bass_mod, &bass, &hihat, &snare, &tom, &cymbal};
  const Channel& bass_channel = channels_[6];
  const uint32_t feedback_mask = bass_channel.feedback ? ~0u : 0u;
  const int feedback_shift = 9 - bass_channel.feedback;
  const uint32_t modulation_mask = bass_channel.additive ? 0u : ~0u;
  const int16_t* linear = linear_;
  size_t i = 0;
  while (i < n) {
    size_t end = i + StillStretch({&bass_mod, &bass, &hihat, &snare, &tom, &cymbal}, counter + uint32_t(i), n - i);
    const uint32_t bass_mod_log = LogAttenuation(bass_mod, tremolo[i]), bass_log = LogAttenuation(bass, tremolo[i]);
    const uint32_t hihat_log = LogAttenuation(hihat, tremolo[i]), snare_log = LogAttenuation(snare, tremolo[i]);
    const uint32_t tom_log = LogAttenuation(tom, tremolo[i]), cymbal_log = LogAttenuation(cymbal, tremolo[i]);
    for (; i < end; ++i) {
      const uint32_t noise = noise_ & 1;
      noise_ = NoiseStep(noise_);

      uint32_t feedback = uint32_t((bass_mod.out + bass_mod.previous_out) >> feedback_shift) & feedback_mask;
      int32_t m = linear[bass_mod.wave[((bass_mod.phase >> 11) + feedback) & 1023] + bass_mod_log];
      bass_mod.previous_out = bass_mod.out;
      bass_mod.out = m;
      int32_t sum = linear[bass.wave[((bass.phase >> 11) + (uint32_t(m) & modulation_mask)) & 1023] + bass_log];

      const uint32_t h = hihat.phase >> 11, c = cymbal.phase >> 11;
      const uint32_t metal = (((h >> 2) ^ (h >> 7)) | ((h >> 3) ^ (c >> 5)) | ((c >> 3) ^ (c >> 5))) & 1;
      int32_t hat = linear[hihat.wave[(metal << 9) | ((metal ^ noise) ? 0xD0 : 0x34)] + hihat_log];
      hihat.previous_out = hihat.out;
      hihat.out = hat;
      const uint32_t bit8 = (h >> 8) & 1;
      sum += hat + linear[snare.wave[(bit8 << 9) | ((bit8 ^ noise) << 8)] + snare_log];
      int32_t t = linear[tom.wave[(tom.phase >> 11) & 1023] + tom_log];
      tom.previous_out = tom.out;
      tom.out = t;
      sum += t + linear[cymbal.wave[(metal << 9) | 0x80] + cymbal_log];
      mix[i] += 2 * sum;
      for (Operator* op : all) op->phase = (op->phase + op->phase_step_now) & 0x1FFFFF;
    }
    const uint32_t last = counter + uint32_t(end - 1);
    for (Operator* op : all) ClockEnvelope(*op, last);
  }
}

}  // namespace pc::opl
