// The OPL2's sound generation: nine two-operator channels computed sample by sample at 49716 Hz, the way
// the chip does it — a phase counter per operator, a log-sine table, an exponent table, attenuations added
// in the log domain, envelopes stepped in whole units. Integers only, so a run is the same on every host.
// Rhythm mode (register BDh bit 5) turns channels 6 to 8 into the five drums, keyed by BDh bits 4..0.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace pc::opl {

constexpr uint32_t kSampleHz = 49716;
constexpr int kChannels = 9;
constexpr int kOperators = 18;
constexpr uint16_t kAllChannels = (1u << kChannels) - 1;
constexpr uint16_t kDrumChannels = 0x1C0;  // 6, 7 and 8

// Attenuations are counted in envelope units of 0.1875 dB; 511 is silence.
constexpr int kEnvelopeMax = 511;

// kOff: a release that has reached full attenuation (the chip stays in its release there).
enum class EnvelopeStage : uint8_t { kAttack, kDecay, kSustain, kRelease, kOff };

struct Operator {
  // Register 20h: tremolo, vibrato, sustained (EG type), key scale rate, multiplier.
  bool tremolo = false, vibrato = false, sustained = false, key_scale_rate = false;
  uint8_t multiplier = 0;
  // 40h: key scale level (0..3) and total level (0..63).
  uint8_t key_scale_level = 0, total_level = 0;
  // 60h, 80h: the four rates and the sustain level.
  uint8_t attack = 0, decay = 0, sustain_level = 0, release = 0;
  uint8_t waveform = 0;  // E0h

  uint32_t phase = 0;           // 21 bits: 10 of table index, 11 of fraction
  uint32_t phase_step = 0;      // without vibrato
  uint32_t phase_step_now = 0;  // with the vibrato of the moment
  const uint16_t* wave = nullptr;
  EnvelopeStage stage = EnvelopeStage::kOff;
  uint16_t envelope = kEnvelopeMax;
  uint8_t envelope_rate = 0;       // of the stage it is in, key scaling included; 0 stands still
  uint16_t fixed_attenuation = 0;  // total level + key scale level, envelope units
  uint8_t key_code_rate = 0;       // what the key scale rate adds to every rate
  int32_t out = 0, previous_out = 0;
  uint8_t keys = 0;          // what holds the key down: bit 0 the channel's key, bit 1 its drum's bit in BDh
  bool event_known = false;  // whether next_event holds the sample of the envelope's next event
  uint32_t next_event = 0;
};

struct Channel {
  uint16_t fnum = 0;  // 10 bits: A0h and B0h bits 0..1
  uint8_t block = 0;
  bool key_on = false;
  uint8_t feedback = 0;
  bool additive = false;
};

class Synth {
 public:
  Synth();
  void Reset();
  void Write(uint8_t reg, uint8_t value);
  uint8_t Register(uint8_t reg) const { return regs_[reg]; }
  // Appends count samples of the mixed nine channels.
  void Generate(int16_t* out, size_t count);
  // The same before the output's clamp, of the channels this copy makes only: copies of one chip that make
  // channels apart make, summed and clamped, what the chip makes.
  void GenerateSums(int32_t* out, size_t count);
  // Which channels this copy makes (bit c: channel c). One that makes any of channels 6 to 8 keeps the
  // state of all three, as the drums need it, and with the drums on the one that makes channel 6 makes them.
  void MakeOnly(uint16_t channels) {
    heard_ = channels;
    kept_ = (channels & kDrumChannels) ? uint16_t(channels | kDrumChannels) : channels;
  }
  uint16_t Made() const { return heard_; }
  // Takes over the given channels' state from another copy of the same chip.
  void TakeChannels(const Synth& from, uint16_t channels);

  const Operator& Op(int channel, bool carrier) const { return ops_[OperatorIndex(channel, carrier)]; }
  const Channel& Chan(int channel) const { return channels_[channel]; }

 private:
  static int OperatorIndex(int channel, bool carrier) { return channel * 2 + (carrier ? 1 : 0); }
  void WriteOperator(int op_index, uint8_t group, uint8_t value);
  void UpdateChannel(int channel);
  void UpdateOperator(int channel, bool carrier);
  void SetKey(Operator& op, uint8_t source, bool down);
  void WriteRhythm(uint8_t value);
  void GenerateDrums(int32_t* mix, const uint16_t* tremolo, size_t n, uint32_t counter);
  static bool Silent(const Operator& op);
  void PassSilently(int c, int32_t* mix, uint32_t counter, size_t n);
  bool Resting(uint32_t counter, size_t n, int32_t* level);
  void StepEnvelopeAt(Operator& op, uint32_t counter);
  void SoundChannel(int c, size_t from, const uint16_t* tremolo, int32_t* mix, size_t n, uint32_t counter);
  template <int N>
  void SoundChannels(const int* c, const uint16_t* tremolo, int32_t* mix, size_t n, uint32_t counter);
  uint32_t PhaseStep(const Operator& op, const Channel& ch, int vibrato_offset) const;
  void ApplyVibrato(Operator& op, const Channel& ch);
  void UpdateWaves();
  size_t MixBlock(int32_t* mix, size_t count);
  bool Kept(int channel) const { return (kept_ >> channel) & 1; }
  bool Heard(int channel) const { return (heard_ >> channel) & 1; }
  void Follow(int c, uint32_t counter, size_t n);

  std::array<uint8_t, 256> regs_{};
  std::array<Operator, kOperators> ops_{};
  std::array<Channel, kChannels> channels_{};
  bool waveform_select_ = false;
  bool note_select_ = false;
  bool deep_tremolo_ = false, deep_vibrato_ = false;
  bool rhythm_ = false;
  uint32_t noise_ = 1;  // the noise generator's shift register, 23 bits, stepped every sample
  uint32_t sample_counter_ = 0;
  int vibrato_shape_ = 0;
  uint16_t tremolo_ = 0;
  const int16_t* linear_ = nullptr;
  uint16_t heard_ = kAllChannels;  // made
  uint16_t kept_ = kAllChannels;   // made, or followed for the drums: envelopes and phases moved on
};

}  // namespace pc::opl
