#include "pc/chips/audio/mixer.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <thread>

#include "pc/chips/audio/capture_pipeline.h"
#include "pc/chips/audio/mix_state.h"

namespace pc::audio {
namespace {

using detail::State;

// The mixer's own pace when no device writes: often enough that the ring never runs dry.
constexpr Ticks kMixPeriod = TicksFromMs(5);
// More parts than this gain little: one channel alone costs a thread nearly what two or three side by side
// do, and the machine's own thread and the mixing thread take about as long as each part (a fourth part
// took 4% off the wall time of a captured menu for 11% more processor time).
constexpr int kMostCaptureThreads = 3;

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

struct Source {
  std::function<void(Ticks)> render_up_to;
  Generator* generator = nullptr;
};

// What the machine's thread keeps: who renders each stream, and whether the sound is made away.
struct Front {
  std::map<StreamId, Source> sources;
  StreamId next_id = 1;
  EventId event = 0;
  int capture_threads = -1;  // not yet worked out
  bool deferring = false;
  detail::CapturePipeline* pipeline = nullptr;
};
Front& F() {
  static Front front;
  return front;
}

int CaptureThreads() {
  if (F().capture_threads < 0) {
    int cores = int(std::thread::hardware_concurrency());
    F().capture_threads = kThreads ? std::clamp(cores - 1, 0, kMostCaptureThreads) : 0;
  }
  return F().capture_threads;
}

void Tick();
void Arm() { F().event = Schedule(Now() + kMixPeriod, Tick); }
void Tick() {
  F().event = 0;
  MixUpToNow();
  Arm();
}

bool Listeners() { return State().wav.IsOpen() || State().ring_on; }

void EnsureRunning() {
  detail::MixState& m = State();
  if (m.running || !Listeners()) return;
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
  detail::MixState& m = State();
  if (!m.running || Listeners()) return;
  Cancel(F().event);
  F().event = 0;
  m.running = false;
}

// Only a file takes the sound, so nobody waits for it: it can be made on other threads.
void DeferIfWorthIt() {
  Front& f = F();
  if (f.deferring || !State().running || State().ring_on || !State().wav.IsOpen() || CaptureThreads() == 0) return;
  std::vector<std::pair<StreamId, Generator*>> generators;
  for (auto& [id, source] : f.sources)
    if (source.generator) generators.emplace_back(id, source.generator);
  if (generators.empty()) return;
  if (!f.pipeline) {
    f.pipeline = new detail::CapturePipeline;  // lives as long as the process; stopped at exit
    std::atexit(Settle);
  }
  f.deferring = f.pipeline->Start(generators, CaptureThreads());
}

}  // namespace

uint64_t StreamIndexAt(uint32_t rate_hz, Ticks t) {
  // Within about ten years of virtual time the product fits 64 bits, and a 64-bit division is several
  // times cheaper; a device asks this for every sample it makes.
  if (t <= (UINT64_MAX - kPitHz) / rate_hz) return (t * rate_hz + kPitHz - 1) / kPitHz;
  return uint64_t(((unsigned __int128)t * rate_hz + kPitHz - 1) / kPitHz);
}

StreamId OpenStream(uint32_t rate_hz, std::function<void(Ticks)> render_up_to, Generator* generator) {
  Settle();
  EnsureRunning();
  StreamId id = F().next_id++;
  detail::HeldStream& s = State().streams[id];
  s.rate_hz = rate_hz;
  s.first_index = StreamIndexAt(rate_hz, Now());
  s.positions = detail::PositionsFor(rate_hz);
  F().sources[id] = Source{std::move(render_up_to), generator};
  return id;
}

void CloseStream(StreamId stream) {
  MixUpToNow();
  Settle();
  State().streams.erase(stream);
  F().sources.erase(stream);
  StopIfIdle();
}

void Push(StreamId stream, const int16_t* samples, size_t count) {
  if (F().deferring) F().pipeline->Push(stream, samples, count);
  else detail::PushSamples(stream, samples, count);
}

bool Listening() { return Listeners(); }

void Skip(StreamId stream, size_t count) {
  if (F().deferring) F().pipeline->Skip(stream, count);
  else detail::SkipSamples(stream, count);
}

bool Deferring() { return F().deferring; }
void Owe(StreamId stream, size_t count) {
  if (F().deferring) F().pipeline->Owe(stream, count);
}
void Tell(StreamId stream, uint32_t command) {
  if (F().deferring) F().pipeline->Tell(stream, command);
}

void Settle() {
  Front& f = F();
  if (!f.deferring) return;
  f.pipeline->Stop();
  f.deferring = false;
}

void SetCaptureThreads(int threads) {
  Settle();
  F().capture_threads = threads < 0 ? -1 : kThreads ? std::min(threads, kMostCaptureThreads) : 0;
}

void MixUpToNow() {
  if (!State().running) return;
  DeferIfWorthIt();
  Ticks now = Now();
  for (auto& [id, source] : F().sources) source.render_up_to(now);
  uint64_t end = StreamIndexAt(kOutputHz, now);
  if (F().deferring) F().pipeline->MixTo(end);
  else detail::MixTo(end);
}

uint64_t MixedSamples() {
  Settle();
  return State().delivered;
}

bool StartWav(const std::string& path, std::string& error) {
  // The file begins now: what was owed before goes where it went so far.
  MixUpToNow();
  Settle();
  detail::MixState& m = State();
  if (m.wav.IsOpen()) m.wav.Finish();
  if (!m.wav.Open(path, kOutputHz, error)) return false;
  EnsureRunning();
  return true;
}

void StopWav() {
  detail::MixState& m = State();
  if (!m.wav.IsOpen()) return;
  MixUpToNow();
  Settle();
  m.wav.Finish();
  StopIfIdle();
}

void EnableRing(bool on, uint32_t latency_ms) {
  Settle();
  detail::MixState& m = State();
  if (on == m.ring_on) return;
  m.ring_on = on;
  if (on) {
    detail::Ring().Clear();
    detail::Ring().SetLatency(std::min<size_t>(size_t(kOutputHz) * latency_ms / 1000, detail::kRingCapacity / 2));
    EnsureRunning();
  } else {
    StopIfIdle();
  }
}

void DrainRing(int16_t* out, size_t count) { detail::Ring().Read(out, count); }

}  // namespace pc::audio
