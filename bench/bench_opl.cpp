// How many times faster than real time the FM chip synthesises nine busy channels: every channel
// sounding a modulated note with feedback, tremolo and vibrato, with notes struck again now and then so
// the envelopes keep moving, melodic and with the drums on. The goal is at least 200 times real time on
// one core; the reference in the same run is a plain copy of the same number of samples.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pc/chips/opl/synth.h"

namespace {

void StrikeAll(pc::opl::Synth& s, int round) {
  static const uint16_t kFnums[9] = {363, 408, 458, 514, 577, 647, 686, 432, 544};
  for (int c = 0; c < 9; ++c) {
    uint8_t mod = uint8_t(c % 3 + (c / 3) * 8);
    s.Write(uint8_t(0xB0 + c), 0);
    s.Write(uint8_t(0x20 + mod), 0xE1);
    s.Write(uint8_t(0x23 + mod), 0xE2);
    s.Write(uint8_t(0x40 + mod), 0x10);
    s.Write(uint8_t(0x43 + mod), 0x00);
    s.Write(uint8_t(0x60 + mod), 0xA4);
    s.Write(uint8_t(0x63 + mod), 0xB3);
    s.Write(uint8_t(0x80 + mod), 0x45);
    s.Write(uint8_t(0x83 + mod), 0x36);
    s.Write(uint8_t(0xE0 + mod), uint8_t(c & 3));
    s.Write(uint8_t(0xE3 + mod), uint8_t((c + round) & 3));
    s.Write(uint8_t(0xC0 + c), uint8_t(((c & 7) << 1) | (c == 4)));
    uint16_t fnum = kFnums[(c + round) % 9];
    s.Write(uint8_t(0xA0 + c), uint8_t(fnum));
    s.Write(uint8_t(0xB0 + c), uint8_t(0x20 | ((2 + c % 5) << 2) | (fnum >> 8)));
  }
}

void Synthesise(benchmark::State& state, uint8_t bd) {
  pc::opl::Synth s;
  s.Write(0x01, 0x20);
  std::vector<int16_t> out(pc::opl::kSampleHz / 10);  // a tenth of a second at a time
  int round = 0;
  uint64_t samples = 0;
  for (auto _ : state) {
    StrikeAll(s, round++);
    s.Write(0xBD, uint8_t(bd & 0xE0));
    s.Write(0xBD, bd);  // the drums struck again
    s.Generate(out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    samples += out.size();
  }
  // Seconds of sound made per second of work: the factor faster than real time.
  double sound_s = double(samples) / pc::opl::kSampleHz;
  state.counters["times_real_time"] = benchmark::Counter(sound_s, benchmark::Counter::kIsRate);
}

void BM_OplNineBusyChannels(benchmark::State& state) { Synthesise(state, 0xC0); }
BENCHMARK(BM_OplNineBusyChannels)->Unit(benchmark::kMillisecond);

void BM_OplSixChannelsAndDrums(benchmark::State& state) { Synthesise(state, 0xFF); }
BENCHMARK(BM_OplSixChannelsAndDrums)->Unit(benchmark::kMillisecond);

// A chip with nothing to sound, as the machine has it from start-up (every register 0) and as a tune leaves
// it (notes released to silence, their pitches kept, so the phases still turn).
void SynthesiseSilence(benchmark::State& state, bool after_notes) {
  pc::opl::Synth s;
  std::vector<int16_t> out(pc::opl::kSampleHz / 10);
  if (after_notes) {
    StrikeAll(s, 0);
    for (int c = 0; c < 9; ++c) s.Write(uint8_t(0xB0 + c), s.Register(uint8_t(0xB0 + c)) & 0x1F);
    for (int k = 0; k < 600; ++k) s.Generate(out.data(), out.size());  // a minute: every release over
  }
  uint64_t samples = 0;
  for (auto _ : state) {
    s.Generate(out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    samples += out.size();
  }
  state.counters["times_real_time"] =
      benchmark::Counter(double(samples) / pc::opl::kSampleHz, benchmark::Counter::kIsRate);
}
void BM_OplSilentFromStart(benchmark::State& state) { SynthesiseSilence(state, false); }
BENCHMARK(BM_OplSilentFromStart)->Unit(benchmark::kMicrosecond);
void BM_OplSilentAfterNotes(benchmark::State& state) { SynthesiseSilence(state, true); }
BENCHMARK(BM_OplSilentAfterNotes)->Unit(benchmark::kMicrosecond);

// Reference: copying as many samples as one round synthesises.
void BM_ReferenceSampleCopy(benchmark::State& state) {
  std::vector<int16_t> from(pc::opl::kSampleHz / 10, 123), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(int16_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ReferenceSampleCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
