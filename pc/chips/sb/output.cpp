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
#include "pc/chips/sb/sb_state.h"

namespace pc::sb::output {
namespace {

constexpr uint32_t kStreamHz = audio::kOutputHz;
// An 8-bit sample at full swing takes a quarter of the 16-bit range, so the FM chip has room beside it.
constexpr int kLevelShift = 6;

Ticks TimeOf(uint64_t k) {
  uint64_t scaled = k * S().output.period_us * kPitHz;
  return S().output.anchor + (scaled + 999999) / 1000000;
}
uint64_t SamplesStartedBy(Ticks t) {
  if (t < S().output.anchor) return 0;
  return (t - S().output.anchor) * 1000000 / (uint64_t(S().output.period_us) * kPitHz) + 1;
}
bool Running() { return S().output.active && !S().output.paused && !S().output.stalled; }

void Fetch(Ticks t) {
  if (!Running()) return;
  uint64_t due = std::min(S().output.fetched + S().output.block_left, SamplesStartedBy(t));
  uint8_t bytes[256];
  while (S().output.fetched < due) {
    size_t want = size_t(std::min<uint64_t>(due - S().output.fetched, sizeof bytes));
    size_t got = dma::ReadFromMemory(S().output.dma_channel, bytes, want);
    // Nobody listening: the channel still moves and counts, but only the level the DAC is left at matters.
    if (!audio::Listening()) {
      if (got > 0) S().output.dac = S().output.last_fetched = bytes[got - 1];
    } else {
      for (size_t i = 0; i < got; ++i) {
        if (bytes[i] == S().output.last_fetched) continue;
        S().output.last_fetched = bytes[i];
        S().output.fetched_bytes.emplace_back(audio::StreamIndexAt(kStreamHz, TimeOf(S().output.fetched + i)),
                                              bytes[i]);
      }
    }
    S().output.fetched += got;
    S().output.block_left -= got;
    if (got < want) {
      S().output.stalled = true;
      Cancel(S().output.block_end);
      S().output.block_end = 0;
      return;
    }
  }
}

bool ChangesWaiting() { return S().output.heard < S().output.fetched_bytes.size(); }
const std::pair<uint64_t, uint8_t>& NextChange() { return S().output.fetched_bytes[S().output.heard]; }
void TakeChange() {
  S().output.dac = NextChange().second;
  if (++S().output.heard == S().output.fetched_bytes.size()) {  // all heard: the store starts over, its room kept
    S().output.fetched_bytes.clear();
    S().output.heard = 0;
  }
}

// The one place the card's sound is made: the DAC's level, held from sample to sample, up to time t.
void Render(Ticks t) {
  uint64_t end = audio::StreamIndexAt(kStreamHz, t);
  if (end <= S().output.rendered) return;
  if (!audio::Listening()) {
    while (ChangesWaiting() && NextChange().first < end) TakeChange();
    audio::Skip(S().output.stream, size_t(end - S().output.rendered));
    S().output.rendered = end;
    return;
  }
  S().output.scratch.resize(size_t(end - S().output.rendered));
  size_t at = 0;
  while (S().output.rendered + at < end) {
    uint64_t index = S().output.rendered + at;
    while (ChangesWaiting() && NextChange().first <= index) TakeChange();
    uint64_t limit = ChangesWaiting() ? std::min(end, NextChange().first) : end;
    int16_t level = S().output.speaker ? int16_t((int(S().output.dac) - 0x80) * (1 << kLevelShift)) : 0;
    std::fill(S().output.scratch.begin() + ptrdiff_t(at),
              S().output.scratch.begin() + ptrdiff_t(limit - S().output.rendered), level);
    at = size_t(limit - S().output.rendered);
  }
  audio::Push(S().output.stream, S().output.scratch.data(), S().output.scratch.size());
  S().output.rendered = end;
}

void Update(Ticks t) {
  Fetch(t);
  Render(t);
}

void BlockEnd();
void ScheduleBlockEnd() {
  Cancel(S().output.block_end);
  S().output.block_end = Schedule(TimeOf(S().output.fetched + S().output.block_left), BlockEnd);
}

// The next sample starts now, at the current period.
void Rebase() {
  S().output.anchor = Now();
  S().output.fetched = 0;
  Fetch(Now());
  if (Running()) ScheduleBlockEnd();
}

void BlockEnd() {
  S().output.block_end = 0;
  Update(Now());
  if (!Running()) return;
  if (S().output.auto_init && !S().output.end_after_block) {
    S().output.block_left = S().output.auto_block;
    ScheduleBlockEnd();
  } else {
    S().output.active = false;
  }
  RaiseInterrupt();
}

void Start(bool auto_init, uint32_t length) {
  Update(Now());
  S().output.active = true;
  S().output.auto_init = auto_init;
  S().output.paused = S().output.stalled = S().output.end_after_block = false;
  S().output.block_left = length;
  Rebase();
}

void OnUnmask() {
  if (!S().output.stalled) return;
  Update(Now());
  S().output.stalled = false;
  Rebase();
}

}  // namespace

void Open(int dma_channel, int irq) {
  S().output = Output{};
  S().output.dma_channel = dma_channel;
  S().output.irq = irq;
  S().output.anchor = Now();
  S().output.rendered = audio::StreamIndexAt(kStreamHz, Now());
  S().output.stream = audio::OpenStream(kStreamHz, Update);
  dma::SetUnmaskListener(dma_channel, OnUnmask);
}

void Close() {
  Cancel(S().output.block_end);
  S().output.block_end = 0;
  dma::SetUnmaskListener(S().output.dma_channel, nullptr);
  audio::CloseStream(S().output.stream);
  S().output.stream = 0;
}

void Reset() {
  Update(Now());
  Cancel(S().output.block_end);
  S().output.block_end = 0;
  S().output.active = S().output.paused = S().output.stalled = S().output.end_after_block = false;
  S().output.interrupt_up = false;
  S().output.speaker = false;
  S().output.dac = 0x80;
  S().output.fetched_bytes.clear();
  S().output.heard = 0;
  S().output.last_fetched = S().output.dac;
}

void SetTimeConstant(uint8_t tc) {
  Update(Now());
  S().output.period_us = 256u - tc;
  if (Running()) Rebase();
}

void SetSpeaker(bool on) {
  Update(Now());
  S().output.speaker = on;
}
bool Speaker() { return S().output.speaker; }

void StartSingleCycle(uint32_t length) { Start(false, length); }
void StartAutoInit(uint32_t block_length) {
  S().output.auto_block = block_length;
  Start(true, block_length);
}
void EndAutoInitAfterBlock() {
  if (S().output.active && S().output.auto_init) S().output.end_after_block = true;
}

void Halt() {
  Update(Now());
  if (!S().output.active || S().output.paused) return;
  S().output.paused = true;
  Cancel(S().output.block_end);
  S().output.block_end = 0;
}

void Continue() {
  if (!S().output.active || !S().output.paused) return;
  Update(Now());
  S().output.paused = false;
  Rebase();
}

void RaiseInterrupt() {
  if (S().output.interrupt_up) return;  // the line is still up: the controllers see no new edge
  S().output.interrupt_up = true;
  pic::Raise(S().output.irq);
}
void AcknowledgeInterrupt() { S().output.interrupt_up = false; }

}  // namespace pc::sb::output
