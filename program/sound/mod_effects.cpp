// The effects that run on every tick, and the channels' side of the mixer.
#include <algorithm>

#include "program/common/state.h"
#include "program/sound/mod_loader.h"
#include "program/sound/mod_replay.h"
#include "program/sound/voices.h"
#include "program/bank/settings.h"

std::array<uint32_t, kMaxRatePeriod + 1> RateTable{};
std::array<uint32_t, 4> ChannelRate{};
std::array<uint8_t, 4> ChannelVolume{};

namespace {

constexpr uint32_t kAmigaClockTimes10 = 35468946;  // 3 546 894.6 Hz

// Three waves of 64 steps. The list of 32 values is the positive half of the sine and is negated
// for steps 32 to 63. Shape 1 climbs from -63 to 63 in twos; shape 2 holds -64 for the first half
// and 64 for the second.
std::array<std::array<int8_t, 64>, 3> BuildVibratoTable() {
  constexpr int8_t kSineQuarter[32] = {0,  6,  12, 19, 24, 30, 36, 41, 45, 49, 53, 56, 59, 61, 63, 64,
                                       64, 64, 63, 61, 59, 56, 53, 49, 45, 41, 36, 30, 24, 19, 12, 6};
  std::array<std::array<int8_t, 64>, 3> t{};
  for (int i = 0; i < 32; ++i) {
    t[0][size_t(i)] = kSineQuarter[i];
    t[0][size_t(i + 32)] = int8_t(-kSineQuarter[i]);
  }
  for (int i = 0; i < 64; ++i) {
    t[1][size_t(i)] = int8_t(-63 + 2 * i);
    t[2][size_t(i)] = int8_t(i < 32 ? -64 : 64);
  }
  return t;
}

uint8_t VoiceOf(int c) { return uint8_t(kModVoiceBase + c); }
uint16_t Scaled(uint8_t volume) { return uint16_t(volume * MusicVolume >> 6); }
uint16_t LimitPeriod(int period) { return uint16_t(std::clamp(period, kMinPeriod, kMaxPeriod)); }

// Moves the period towards the target and stops there: from 400 to 428 at speed 20 it goes to 420,
// then 428. Once the two are equal, only the rate is set again.
void TonePortamento(int c) {
  ModChannel& ch = ModChannels[size_t(c)];
  int period = ch.period, target = ch.target, speed = ch.portamento_speed;
  if (period > target) {
    period = speed > period ? kMinPeriod : std::max(period - speed, target);
  } else if (period < target) {
    period = std::min(period + speed, target);
  }
  ch.period = LimitPeriod(period);
  SetChannelRate(c, RateTable[ch.period]);
}

void DelayedNote(int c) {
  ModChannel& ch = ModChannels[size_t(c)];
  // Parks the channel so that the row's later ticks skip it and the note starts once.
  // NoteStepChannel has already left the sample, period and volume in the channel.
  ch.delay = 0xFF;
  ch.mixer_volume = ch.volume;
  const ModSample& s = ModSamples[ch.sample];
  if (s.loop_end > 2)
    StartChannelNote(c, ModSampleHandles[ch.sample], true, 2, s.loop_start, s.loop_end - 1u, RateTable[ch.period],
                     ch.volume);
  else StartChannelNote(c, ModSampleHandles[ch.sample], false, 2, 2, s.length, RateTable[ch.period], ch.volume);
}

void ExtendedTick(int c) {
  ModChannel& ch = ModChannels[size_t(c)];
  uint8_t y = ch.parameter & 0x0F;
  switch (ch.parameter >> 4) {
    case 0x9:
      // The row's first tick already counts: with y = 3 the sample restarts on the third tick and
      // then every three ticks.
      if (--ch.retrigger_counter == 0) {
        SetChannelPosition(c, 2);
        ch.retrigger_counter = y;
      }
      break;
    case 0xC:
      // The parameter itself is the countdown: EC2 becomes C1 on the row's first tick and C0 on
      // the second, and the third silences the channel.
      if (y == 0) {
        SetChannelVolume(c, 0);
        ch.mixer_volume = 0;
      } else {
        ch.parameter = uint8_t(0xC0 + (y - 1));
      }
      break;
    case 0xD: DelayedNote(c); break;
    default: break;
  }
}

}  // namespace

const std::array<std::array<int8_t, 64>, 3> VibratoTable = BuildVibratoTable();

// The rate is the clock divided by the period, rounded down: period 428 gives 8287. Entries below
// kMinRatePeriod stay 0.
void BuildRateTable() {
  RateTable.fill(0);
  for (int p = kMinRatePeriod; p <= kMaxRatePeriod; ++p)
    RateTable[size_t(p)] = kAmigaClockTimes10 / (10u * uint32_t(p));
}

void TickEffects() {
  for (int c = 0; c < ModChannelCount; ++c) {
    ModChannel& ch = ModChannels[size_t(c)];
    // A delay of n skips n - 1 ticks, then acts on the nth and those after it. The slides set 2 to
    // leave out the row's first tick, so at speed 6 they move five times.
    if (ch.delay > 0) --ch.delay;
    if (ch.delay != 0) continue;
    uint8_t p = ch.parameter;
    switch (ch.effect) {
      case 0x0: {
        uint8_t step = ch.arpeggio_step % 3;
        int n = ch.note + (step == 1 ? ch.arpeggio_x : step == 2 ? ch.arpeggio_y : 0);
        // A row of PeriodTable ends at note 48, so note 45 with an offset of 7 plays 48.
        n = std::min(n, 48);
        SetChannelRate(c, RateTable[PeriodTable[ModSamples[ch.sample].finetune][size_t(n - 1)]]);
        ++ch.arpeggio_step;
        break;
      }
      case 0x1: SlidePeriod(c, p, true); break;
      case 0x2: SlidePeriod(c, p, false); break;
      case 0x3: TonePortamento(c); break;
      case 0x4: Vibrato(c); break;
      case 0x5:
        VolumeSlide(c, p);
        TonePortamento(c);
        break;
      case 0x6:
        Vibrato(c);
        VolumeSlide(c, p);
        break;
      case 0xA: VolumeSlide(c, p); break;
      case 0xE: ExtendedTick(c); break;
      default: break;
    }
  }
}

void SlidePeriod(int c, int amount, bool up) {
  ModChannel& ch = ModChannels[size_t(c)];
  // Up means a smaller period. The subtraction is done in int, so a large amount ends at
  // kMinPeriod instead of wrapping round.
  ch.period = uint16_t(up ? std::max(ch.period - amount, kMinPeriod) : std::min(ch.period + amount, kMaxPeriod));
  SetChannelRate(c, RateTable[ch.period]);
}

void Vibrato(int c) {
  ModChannel& ch = ModChannels[size_t(c)];
  int depth = ch.vibrato & 0x0F, speed = ch.vibrato >> 4;
  int shape = ch.waveform & 3;
  if (shape == 3) shape = 0;
  int value = VibratoTable[size_t(shape)][ch.vibrato_position];
  // The offset goes into the rate alone and ch.period keeps the note's pitch. Depth 4 at a peak of
  // 64 shifts the period by 4.
  int delta = value * depth / 64;
  SetChannelRate(c, RateTable[LimitPeriod(ch.period + delta)]);
  ch.vibrato_position = uint8_t((ch.vibrato_position + speed) % 64);
}

void VolumeSlide(int c, uint8_t p) {
  ModChannel& ch = ModChannels[size_t(c)];
  int volume = ch.volume;
  if (p & 0x0F) volume = std::max(volume - p, 0);
  else volume = std::min(volume + (p >> 4), 64);
  ch.volume = ch.mixer_volume = uint8_t(volume);
  SetChannelVolume(c, ch.volume);
}

void SetChannelRate(int c, uint32_t rate) {
  if (VoicePlaying(VoiceOf(c))) SetVoiceRate(VoiceOf(c), rate);
  ChannelRate[size_t(c)] = rate;
}

void SetChannelVolume(int c, uint8_t volume) {
  ChannelVolume[size_t(c)] = volume;
  UpdateChannelVolume(c);
}

// Works from the stored channel volume, so calling it again applies a changed MusicVolume without
// touching the module's own level.
void UpdateChannelVolume(int c) {
  if (VoicePlaying(VoiceOf(c))) SetVoiceVolume(VoiceOf(c), Scaled(ChannelVolume[size_t(c)]));
}

void StopChannel(int c) { StopVoices(VoiceOf(c)); }

void SetChannelPosition(int c, uint32_t position) { SetVoicePosition(VoiceOf(c), position); }

void StartChannelNote(int c, SampleHandle* sample, bool looping, uint32_t start, uint32_t loop_start, uint32_t loop_end,
                      uint32_t rate, uint8_t volume) {
  uint8_t& level = ChannelLevels[size_t(2 * c + 1)];
  level = uint8_t(std::min(0xFF, level + 0x80));
  ChannelRate[size_t(c)] = rate;
  ChannelVolume[size_t(c)] = volume;
  // The old voice is stopped before the null test, so a note with no sample silences the channel.
  if (VoicePlaying(VoiceOf(c))) StopVoices(VoiceOf(c));
  if (sample == nullptr) return;
  StartVoice(sample, VoiceOf(c), looping, start, loop_start, loop_end, rate, Scaled(volume));
}
