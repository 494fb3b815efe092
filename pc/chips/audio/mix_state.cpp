#include "pc/chips/audio/mix_state.h"

#include <algorithm>
#include <utility>

namespace pc::audio::detail {
namespace {

constexpr size_t kMixChunk = 1024;
constexpr int kCouplingShift = 10;

// The same over a chunk, the filter's state in registers: through the mixer's record it would go to
// memory and back at every sample.
void CoupleChunk(MixState& m, const int32_t* in, int16_t* out, size_t n) {
  int64_t coupling = m.coupling;
  int32_t last_in = m.last_in;
  for (size_t i = 0; i < n; ++i) {
    coupling += int64_t(in[i] - last_in) * 65536;
    last_in = in[i];
    coupling -= coupling / (1 << kCouplingShift);
    out[i] = int16_t(std::clamp(int32_t(coupling / 65536), -32768, 32767));
  }
  m.coupling = coupling;
  m.last_in = last_in;
}

uint64_t SourcePositionQ16(uint64_t output_index, uint32_t rate_hz) {
  return uint64_t((unsigned __int128)output_index * rate_hz * 65536 / kOutputHz);
}

void Deliver(const int16_t* samples, size_t count) {
  MixState& m = State();
  if (m.wav.IsOpen()) m.wav.Append(samples, count);
  if (m.ring_on) Ring().Write(samples, count);
  m.delivered += count;
}

// How many host samples from output_index on the stream can serve: a host sample needs the two source
// samples around its moment, so the first one whose left source sample is at or past `last` (the last
// sample held, or the first index when none is) is not there yet.
size_t Servable(const HeldStream& s, uint64_t output_index, size_t limit) {
  uint64_t have = s.first_index + s.samples.size();
  uint64_t last = std::max(s.first_index, have == 0 ? 0 : have - 1);
  // The first host index whose source position reaches `last`: the smallest i with i * rate >= last * kOutputHz.
  uint64_t blocked = uint64_t(((unsigned __int128)last * kOutputHz + s.rate_hz - 1) / s.rate_hz);
  if (blocked <= output_index) return 0;
  return size_t(std::min<uint64_t>(limit, blocked - output_index));
}

inline int32_t Between(const int16_t* at, uint32_t weight) {
  int32_t a = at[0], b = at[1];
  return a + int32_t(((b - a) * int64_t(weight)) >> 16);
}

// A stream's position for host sample i is floor(i * rate * 65536 / kOutputHz) in Q16. Within a chunk it
// is kept relative to the stream's first held sample, in 32 bits, and walked by whole steps with the
// remainder carried without a branch (a chunk moves at most 1024 steps, well inside 32 bits); the
// positions are exactly those SourcePositionQ16 gives.
void AddStreamWalking(const HeldStream& s, uint64_t output_index, int32_t* sum, size_t n) {
  const int16_t* held = s.samples.data();
  uint64_t q = SourcePositionQ16(output_index, s.rate_hz);
  uint32_t remainder = uint32_t((unsigned __int128)output_index * s.rate_hz * 65536 % kOutputHz);
  const uint32_t step = uint32_t(uint64_t(s.rate_hz) * 65536 / kOutputHz);
  const uint32_t step_remainder = uint32_t(uint64_t(s.rate_hz) * 65536 % kOutputHz);
  size_t i = 0;
  // Host samples before the stream's first held sample hear nothing of it.
  for (; i < n && (q >> 16) < s.first_index; ++i) {
    q += step;
    remainder += step_remainder;
    if (remainder >= kOutputHz) {
      remainder -= kOutputHz;
      ++q;
    }
  }
  if (i == n) return;
  const int16_t* base = held + ((q >> 16) - s.first_index);
  uint32_t rel = uint32_t(q & 0xFFFF);
  constexpr size_t kBatch = 64;
  uint32_t at[kBatch];
  while (i < n) {
    size_t batch = std::min(kBatch, n - i);
    for (size_t k = 0; k < batch; ++k) {
      at[k] = rel;
      rel += step;
      remainder += step_remainder;
      uint32_t carry = remainder >= kOutputHz;
      remainder -= carry * kOutputHz;
      rel += carry;
    }
    int32_t* out = sum + i;
    for (size_t k = 0; k < batch; ++k) out[k] += Between(base + (at[k] >> 16), at[k] & 0xFFFF);
    i += batch;
  }
}

// The same from the stream's table of positions: no carry from sample to sample.
void AddStreamPlaced(const HeldStream& s, uint64_t output_index, int32_t* sum, size_t n) {
  const Positions& p = s.positions;
  uint64_t period_start = output_index / p.period;
  size_t j = size_t(output_index % p.period);
  size_t i = 0;
  // Host samples before the stream's first held sample hear nothing of it.
  while (i < n && period_start * p.source_period + p.places[j].index < s.first_index) {
    ++i;
    if (++j == p.period) {
      j = 0;
      ++period_start;
    }
  }
  while (i < n) {
    // Where this period starts among the held samples: before the first of them, by less than its first
    // sample's whole position.
    const ptrdiff_t start = ptrdiff_t(period_start * p.source_period) - ptrdiff_t(s.first_index);
    const int16_t* held = s.samples.data();
    size_t run = std::min<size_t>(n - i, size_t(p.period) - j);
    const Positions::Place* place = p.places.data() + j;
    int32_t* out = sum + i;
    for (size_t k = 0; k < run; ++k) out[k] += Between(held + (start + ptrdiff_t(place[k].index)), place[k].weight);
    i += run;
    j = 0;
    ++period_start;
  }
}

void AddStream(const HeldStream& s, uint64_t output_index, int32_t* sum, size_t n) {
  if (s.rate_hz == kOutputHz) {  // sample for sample: the interpolation's weight is always 0
    size_t skip = output_index >= s.first_index ? 0 : size_t(std::min<uint64_t>(n, s.first_index - output_index));
    const int16_t* from = s.samples.data() + (output_index + skip - s.first_index);
    for (size_t i = skip; i < n; ++i) sum[i] += from[i - skip];
  } else if (!s.positions.places.empty()) {
    AddStreamPlaced(s, output_index, sum, n);
  } else {
    AddStreamWalking(s, output_index, sum, n);
  }
}

}  // namespace

Positions PositionsFor(uint32_t rate_hz) {
  constexpr uint64_t kLongestTable = 1 << 14;
  Positions p;
  uint64_t a = rate_hz, b = kOutputHz;
  while (b) a = std::exchange(b, a % b);
  p.period = kOutputHz / a;
  p.source_period = rate_hz / a;
  if (p.period > kLongestTable) return p;
  p.places.resize(size_t(p.period));
  for (uint64_t j = 0; j < p.period; ++j) {
    uint64_t q = SourcePositionQ16(j, rate_hz);
    p.places[size_t(j)] = {uint32_t(q >> 16), uint32_t(q & 0xFFFF)};
  }
  return p;
}

MixState& State() {
  static MixState state;
  return state;
}

SampleRing& Ring() {
  static SampleRing ring(kRingCapacity, kOutputHz * 40 / 1000);
  return ring;
}

void PushSamples(StreamId stream, const int16_t* samples, size_t count) {
  auto it = State().streams.find(stream);
  if (it == State().streams.end()) return;
  HeldStream& s = it->second;
  if (!State().running) {
    s.first_index += count;  // nobody takes them
    return;
  }
  s.samples.insert(s.samples.end(), samples, samples + count);
}

void SkipSamples(StreamId stream, size_t count) {
  auto it = State().streams.find(stream);
  if (it == State().streams.end()) return;
  HeldStream& s = it->second;
  if (s.samples.empty()) s.first_index += count;
  else s.samples.insert(s.samples.end(), count, int16_t(0));
}

void MixTo(uint64_t end) {
  MixState& m = State();
  int32_t sum[kMixChunk];
  int16_t chunk[kMixChunk];
  while (m.next_output < end) {
    size_t n = size_t(std::min<uint64_t>(kMixChunk, end - m.next_output));
    for (auto& [id, s] : m.streams) n = Servable(s, m.next_output, n);
    if (n == 0) break;
    std::fill_n(sum, n, 0);
    for (auto& [id, s] : m.streams) AddStream(s, m.next_output, sum, n);
    CoupleChunk(m, sum, chunk, n);
    m.next_output += n;
    Deliver(chunk, n);
  }
  // Keep only what the next host sample still needs.
  for (auto& [id, s] : m.streams) {
    uint64_t keep_from = SourcePositionQ16(m.next_output, s.rate_hz) >> 16;
    if (keep_from > s.first_index) {
      size_t drop = size_t(std::min<uint64_t>(keep_from - s.first_index, s.samples.size()));
      s.samples.erase(s.samples.begin(), s.samples.begin() + ptrdiff_t(drop));
      s.first_index += drop;
    }
  }
}

}  // namespace pc::audio::detail
