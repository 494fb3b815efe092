#include "pc/chips/audio/mixer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "pc/chips/audio/ring.h"
#include "pc/chips/audio/wav_writer.h"

namespace pc::audio {
namespace {

// The mixer's own pace when no device writes: often enough that the ring never runs dry.
constexpr Ticks kMixPeriod = TicksFromMs(5);
constexpr size_t kRingCapacity = kOutputHz / 2;
constexpr size_t kMixChunk = 1024;

struct Stream {
  uint32_t rate_hz = 0;
  std::function<void(Ticks)> render_up_to;
  uint64_t first_index = 0;  // the index of samples[0]
  std::vector<int16_t> samples;
};

struct Mixer {
  std::map<StreamId, Stream> streams;
  StreamId next_id = 1;
  bool running = false;
  EventId event = 0;
  uint64_t next_output = 0;  // the index of the next host sample
  uint64_t delivered = 0;
  WavWriter wav;
  bool ring_on = false;
  // The sound cards' outputs are AC coupled: a level that stands still (a chip left with its frequency at 0)
  // dies away instead of sitting in the output as an offset. A one-pole high-pass near 7 Hz, in Q16.
  int64_t coupling = 0;
  int32_t last_in = 0;
};
constexpr int kCouplingShift = 10;

// The same over a chunk, the filter's state in registers: through the mixer's record it would go to
// memory and back at every sample.
void CoupleChunk(Mixer& m, const int32_t* in, int16_t* out, size_t n) {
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
Mixer& M() {
  static Mixer mixer;
  return mixer;
}
SampleRing& Ring() {
  static SampleRing ring(kRingCapacity, kOutputHz * 40 / 1000);
  return ring;
}

uint64_t SourcePositionQ16(uint64_t output_index, uint32_t rate_hz) {
  return uint64_t((unsigned __int128)output_index * rate_hz * 65536 / kOutputHz);
}

void Tick();
void Arm() { M().event = Schedule(Now() + kMixPeriod, Tick); }
void Tick() {
  M().event = 0;
  MixUpToNow();
  Arm();
}

bool Listeners(const Mixer& m) { return m.wav.IsOpen() || m.ring_on; }

void EnsureRunning() {
  Mixer& m = M();
  if (m.running || !Listeners(m)) return;
  m.running = true;
  m.next_output = StreamIndexAt(kOutputHz, Now());
  m.coupling = 0;
  m.last_in = 0;
  // What the streams hold from before belongs to no output.
  for (auto& [id, s] : m.streams) {
    s.first_index += s.samples.size();
    s.samples.clear();
  }
  Arm();
}

void StopIfIdle() {
  Mixer& m = M();
  if (!m.running || Listeners(m)) return;
  Cancel(m.event);
  m.event = 0;
  m.running = false;
}

void Deliver(const int16_t* samples, size_t count) {
  Mixer& m = M();
  if (m.wav.IsOpen()) m.wav.Append(samples, count);
  if (m.ring_on) Ring().Write(samples, count);
  m.delivered += count;
}

}  // namespace

uint64_t StreamIndexAt(uint32_t rate_hz, Ticks t) {
  // Within about ten years of virtual time the product fits 64 bits, and a 64-bit division is several
  // times cheaper; a device asks this for every sample it makes.
  if (t <= (UINT64_MAX - kPitHz) / rate_hz) return (t * rate_hz + kPitHz - 1) / kPitHz;
  return uint64_t(((unsigned __int128)t * rate_hz + kPitHz - 1) / kPitHz);
}

StreamId OpenStream(uint32_t rate_hz, std::function<void(Ticks)> render_up_to) {
  Mixer& m = M();
  EnsureRunning();
  StreamId id = m.next_id++;
  Stream& s = m.streams[id];
  s.rate_hz = rate_hz;
  s.render_up_to = std::move(render_up_to);
  s.first_index = StreamIndexAt(rate_hz, Now());
  return id;
}

void CloseStream(StreamId stream) {
  MixUpToNow();
  M().streams.erase(stream);
  StopIfIdle();
}

void Push(StreamId stream, const int16_t* samples, size_t count) {
  auto it = M().streams.find(stream);
  if (it == M().streams.end()) return;
  Stream& s = it->second;
  if (!M().running) {
    s.first_index += count;  // nobody takes them
    return;
  }
  s.samples.insert(s.samples.end(), samples, samples + count);
}

bool Listening() { return Listeners(M()); }

void Skip(StreamId stream, size_t count) {
  auto it = M().streams.find(stream);
  if (it == M().streams.end()) return;
  Stream& s = it->second;
  if (s.samples.empty()) s.first_index += count;
  else s.samples.insert(s.samples.end(), count, int16_t(0));
}

namespace {

// How many host samples from output_index on the stream can serve: a host sample needs the two source
// samples around its moment, so the first one whose left source sample is at or past `last` (the last
// sample held, or the first index when none is) is not there yet.
size_t Servable(const Stream& s, uint64_t output_index, size_t limit) {
  uint64_t have = s.first_index + s.samples.size();
  uint64_t last = std::max(s.first_index, have == 0 ? 0 : have - 1);
  // The first host index whose source position reaches `last`: the smallest i with i * rate >= last * kOutputHz.
  uint64_t blocked = uint64_t(((unsigned __int128)last * kOutputHz + s.rate_hz - 1) / s.rate_hz);
  if (blocked <= output_index) return 0;
  return size_t(std::min<uint64_t>(limit, blocked - output_index));
}

// A stream's position for host sample i is floor(i * rate * 65536 / kOutputHz) in Q16. Within a chunk it
// is kept relative to the stream's first held sample, in 32 bits, and walked by whole steps with the
// remainder carried without a branch (a chunk moves at most 1024 steps, well inside 32 bits); the
// positions are exactly those SourcePositionQ16 gives.
void AddStream(const Stream& s, uint64_t output_index, int32_t* sum, size_t n) {
  const int16_t* held = s.samples.data();
  if (s.rate_hz == kOutputHz) {  // sample for sample: the interpolation's weight is always 0
    size_t skip = output_index >= s.first_index ? 0 : size_t(std::min<uint64_t>(n, s.first_index - output_index));
    const int16_t* from = held + (output_index + skip - s.first_index);
    for (size_t i = skip; i < n; ++i) sum[i] += from[i - skip];
    return;
  }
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
    for (size_t k = 0; k < batch; ++k) {
      int32_t a = base[at[k] >> 16];
      int32_t b = base[(at[k] >> 16) + 1];
      out[k] += a + int32_t(((b - a) * int64_t(at[k] & 0xFFFF)) >> 16);
    }
    i += batch;
  }
}

}  // namespace

void MixUpToNow() {
  Mixer& m = M();
  if (!m.running) return;
  Ticks now = Now();
  for (auto& [id, s] : m.streams) s.render_up_to(now);
  uint64_t end = StreamIndexAt(kOutputHz, now);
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

uint64_t MixedSamples() { return M().delivered; }

bool StartWav(const std::string& path, std::string& error) {
  Mixer& m = M();
  // The file begins now: what was owed before goes where it went so far.
  MixUpToNow();
  if (m.wav.IsOpen()) m.wav.Finish();
  if (!m.wav.Open(path, kOutputHz, error)) return false;
  EnsureRunning();
  return true;
}

void StopWav() {
  Mixer& m = M();
  if (!m.wav.IsOpen()) return;
  MixUpToNow();
  m.wav.Finish();
  StopIfIdle();
}

void EnableRing(bool on, uint32_t latency_ms) {
  Mixer& m = M();
  if (on == m.ring_on) return;
  m.ring_on = on;
  if (on) {
    Ring().Clear();
    Ring().SetLatency(std::min<size_t>(size_t(kOutputHz) * latency_ms / 1000, kRingCapacity / 2));
    EnsureRunning();
  } else {
    StopIfIdle();
  }
}

void DrainRing(int16_t* out, size_t count) { Ring().Read(out, count); }

}  // namespace pc::audio
