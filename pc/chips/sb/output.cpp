// Time runs in samples from an anchor: sample k of the running stretch starts at the anchor plus
// k periods (rounded up to a tick), so blocks keep their exact length however long the output runs. The
// DSP fetches a sample's byte when the sample starts; bytes are fetched lazily, whenever the card is
// touched or its stream is rendered, and always in full at a block end, before the interrupt.
#include "pc/chips/sb/output.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "pc/chips/audio/mixer.h"
#include "pc/core/clock.h"
#include "pc/chips/dma/dma.h"
#include "pc/core/pic.h"

namespace pc::sb::output {
namespace {

constexpr uint32_t kStreamHz = audio::kOutputHz;
// An 8-bit sample at full swing takes a quarter of the 16-bit range, so the FM chip has room beside it.
constexpr int kLevelShift = 6;

struct Output {
  int dma_channel = 1;
  int irq = 5;
  uint32_t period_us = 256;
  bool active = false;     // a transfer has been started and has not ended
  bool auto_init = false;
  bool paused = false;
  bool stalled = false;    // the DMA channel stopped delivering
  bool end_after_block = false;
  uint32_t auto_block = 0;
  uint64_t block_left = 0;  // samples of the running block still to fetch
  Ticks anchor = 0;
  uint64_t fetched = 0;     // samples fetched since the anchor
  EventId block_end = 0;
  bool interrupt_up = false;
  bool speaker = false;
  uint8_t dac = 0x80;
  audio::StreamId stream = 0;
  uint64_t rendered = 0;                             // the next stream index owed
  // The DAC's changes still to be heard: (stream index it starts at, byte), read from `heard` on. A byte
  // equal to the one before it changes nothing and is not kept (a card playing silence keeps none).
  std::vector<std::pair<uint64_t, uint8_t>> fetched_bytes;
  size_t heard = 0;
  uint8_t last_fetched = 0x80;
  std::vector<int16_t> scratch;
} o;

Ticks TimeOf(uint64_t k) {
  uint64_t scaled = k * o.period_us * kPitHz;
  return o.anchor + (scaled + 999999) / 1000000;
}
uint64_t SamplesStartedBy(Ticks t) {
  if (t < o.anchor) return 0;
  return (t - o.anchor) * 1000000 / (uint64_t(o.period_us) * kPitHz) + 1;
}
bool Running() { return o.active && !o.paused && !o.stalled; }

void Fetch(Ticks t) {
  if (!Running()) return;
  uint64_t due = std::min(o.fetched + o.block_left, SamplesStartedBy(t));
  uint8_t bytes[256];
  while (o.fetched < due) {
    size_t want = size_t(std::min<uint64_t>(due - o.fetched, sizeof bytes));
    size_t got = dma::ReadFromMemory(o.dma_channel, bytes, want);
    // Nobody listening: the channel still moves and counts, but only the level the DAC is left at matters.
    if (!audio::Listening()) {
      if (got > 0) o.dac = o.last_fetched = bytes[got - 1];
    } else {
      for (size_t i = 0; i < got; ++i) {
        if (bytes[i] == o.last_fetched) continue;
        o.last_fetched = bytes[i];
        o.fetched_bytes.emplace_back(audio::StreamIndexAt(kStreamHz, TimeOf(o.fetched + i)), bytes[i]);
      }
    }
    o.fetched += got;
    o.block_left -= got;
    if (got < want) {
      o.stalled = true;
      Cancel(o.block_end);
      o.block_end = 0;
      return;
    }
  }
}

bool ChangesWaiting() { return o.heard < o.fetched_bytes.size(); }
const std::pair<uint64_t, uint8_t>& NextChange() { return o.fetched_bytes[o.heard]; }
void TakeChange() {
  o.dac = NextChange().second;
  if (++o.heard == o.fetched_bytes.size()) {  // all heard: the store starts over, its room kept
    o.fetched_bytes.clear();
    o.heard = 0;
  }
}

// The one place the card's sound is made: the DAC's level, held from sample to sample, up to time t.
void Render(Ticks t) {
  uint64_t end = audio::StreamIndexAt(kStreamHz, t);
  if (end <= o.rendered) return;
  if (!audio::Listening()) {
    while (ChangesWaiting() && NextChange().first < end) TakeChange();
    audio::Skip(o.stream, size_t(end - o.rendered));
    o.rendered = end;
    return;
  }
  o.scratch.resize(size_t(end - o.rendered));
  size_t at = 0;
  while (o.rendered + at < end) {
    uint64_t index = o.rendered + at;
    while (ChangesWaiting() && NextChange().first <= index) TakeChange();
    uint64_t limit = ChangesWaiting() ? std::min(end, NextChange().first) : end;
    int16_t level = o.speaker ? int16_t((int(o.dac) - 0x80) * (1 << kLevelShift)) : 0;
    std::fill(o.scratch.begin() + ptrdiff_t(at), o.scratch.begin() + ptrdiff_t(limit - o.rendered), level);
    at = size_t(limit - o.rendered);
  }
  audio::Push(o.stream, o.scratch.data(), o.scratch.size());
  o.rendered = end;
}

void Update(Ticks t) {
  Fetch(t);
  Render(t);
}

void BlockEnd();
void ScheduleBlockEnd() {
  Cancel(o.block_end);
  o.block_end = Schedule(TimeOf(o.fetched + o.block_left), BlockEnd);
}

// The next sample starts now, at the current period.
void Rebase() {
  o.anchor = Now();
  o.fetched = 0;
  Fetch(Now());
  if (Running()) ScheduleBlockEnd();
}

void BlockEnd() {
  o.block_end = 0;
  Update(Now());
  if (!Running()) return;
  if (o.auto_init && !o.end_after_block) {
    o.block_left = o.auto_block;
    ScheduleBlockEnd();
  } else {
    o.active = false;
  }
  RaiseInterrupt();
}

void Start(bool auto_init, uint32_t length) {
  Update(Now());
  o.active = true;
  o.auto_init = auto_init;
  o.paused = o.stalled = o.end_after_block = false;
  o.block_left = length;
  Rebase();
}

void OnUnmask() {
  if (!o.stalled) return;
  Update(Now());
  o.stalled = false;
  Rebase();
}

}  // namespace

void Open(int dma_channel, int irq) {
  o = Output{};
  o.dma_channel = dma_channel;
  o.irq = irq;
  o.anchor = Now();
  o.rendered = audio::StreamIndexAt(kStreamHz, Now());
  o.stream = audio::OpenStream(kStreamHz, Update);
  dma::SetUnmaskListener(dma_channel, OnUnmask);
}

void Close() {
  Cancel(o.block_end);
  o.block_end = 0;
  dma::SetUnmaskListener(o.dma_channel, nullptr);
  audio::CloseStream(o.stream);
  o.stream = 0;
}

void Reset() {
  Update(Now());
  Cancel(o.block_end);
  o.block_end = 0;
  o.active = o.paused = o.stalled = o.end_after_block = false;
  o.interrupt_up = false;
  o.speaker = false;
  o.dac = 0x80;
  o.fetched_bytes.clear();
  o.heard = 0;
  o.last_fetched = o.dac;
}

void SetTimeConstant(uint8_t tc) {
  Update(Now());
  o.period_us = 256u - tc;
  if (Running()) Rebase();
}

void SetSpeaker(bool on) {
  Update(Now());
  o.speaker = on;
}
bool Speaker() { return o.speaker; }

void StartSingleCycle(uint32_t length) { Start(false, length); }
void StartAutoInit(uint32_t block_length) {
  o.auto_block = block_length;
  Start(true, block_length);
}
void EndAutoInitAfterBlock() {
  if (o.active && o.auto_init) o.end_after_block = true;
}

void Halt() {
  Update(Now());
  if (!o.active || o.paused) return;
  o.paused = true;
  Cancel(o.block_end);
  o.block_end = 0;
}

void Continue() {
  if (!o.active || !o.paused) return;
  Update(Now());
  o.paused = false;
  Rebase();
}

void RaiseInterrupt() {
  if (o.interrupt_up) return;  // the line is still up: the controllers see no new edge
  o.interrupt_up = true;
  pic::Raise(o.irq);
}
void AcknowledgeInterrupt() { o.interrupt_up = false; }

}  // namespace pc::sb::output
