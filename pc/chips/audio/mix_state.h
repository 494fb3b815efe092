// What the mixer does with samples once the machine has said what they are: the streams' held samples, the
// host-rate mix, the output coupling and the outputs. It runs on the machine's thread, or, while a capture
// is made away from it (capture_pipeline.h), on that pipeline's last thread, one at a time, in the order the
// machine asked: so the outputs are the same either way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "pc/chips/audio/mixer.h"
#include "pc/chips/audio/ring.h"
#include "pc/chips/audio/wav_writer.h"

namespace pc::audio::detail {

// Where a stream's samples fall among the host's: host sample i sits at source position floor(i * rate *
// 65536 / kOutputHz) in Q16, which repeats every `period` host samples, `source_period` source samples on;
// one period's whole samples and weights serve the stream's whole life.
struct Positions {
  uint64_t period = 0, source_period = 0;
  struct Place {
    uint32_t index, weight;
  };
  std::vector<Place> places;  // empty where the period is too long to be worth a table
};

struct HeldStream {
  uint32_t rate_hz = 0;
  uint64_t first_index = 0;  // the index of samples[0]
  std::vector<int16_t> samples;
  Positions positions;
};

Positions PositionsFor(uint32_t rate_hz);

struct MixState {
  std::map<StreamId, HeldStream> streams;
  bool running = false;
  uint64_t next_output = 0;  // the index of the next host sample
  uint64_t delivered = 0;
  WavWriter wav;
  bool ring_on = false;
  // The sound cards' outputs are AC coupled: a level that stands still (a chip left with its frequency at 0)
  // dies away instead of sitting in the output as an offset. A one-pole high-pass near 7 Hz, in Q16.
  int64_t coupling = 0;
  int32_t last_in = 0;
};

MixState& State();
// The ring the front end's audio device drains.
SampleRing& Ring();
constexpr size_t kRingCapacity = kOutputHz / 2;
void PushSamples(StreamId stream, const int16_t* samples, size_t count);
void SkipSamples(StreamId stream, size_t count);
// Mixes every host sample before end that the streams can serve, and drops what no later one needs.
void MixTo(uint64_t end);

}  // namespace pc::audio::detail
