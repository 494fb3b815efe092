// The chip on the bus: the address latch, the status register and its timers, and the chip's stream.
#include <algorithm>
#include <vector>

#include "pc/chips/audio/mixer.h"
#include "pc/core/machine.h"
#include "pc/chips/opl/opl.h"
#include "pc/core/ports.h"

namespace pc::opl {
namespace {

struct Timer {
  bool running = false;
  uint8_t value = 0;
  Ticks next_overflow = 0;
  Ticks period = 0;
};

// The chip's sound made in parts away from the machine's thread: copies of the chip that each make some of
// its channels, each told every write.
class ChipParts : public audio::Generator {
 public:
  explicit ChipParts(Synth& chip) : chip_(chip) {}
  int Split(int most) override {
    // Channels dealt out in turn, so that neighbours (often a tune's busiest) fall into different parts.
    size_t parts = size_t(std::clamp(most, 1, kChannels));
    parts_.assign(parts, Part{chip_});
    for (size_t p = 0; p < parts; ++p) {
      uint16_t channels = 0;
      for (size_t c = p; c < size_t(kChannels); c += parts) channels = uint16_t(channels | 1u << c);
      parts_[p].chip.MakeOnly(channels);
    }
    return int(parts);
  }
  void Run(int part, const uint32_t* log, size_t words, int32_t* out) override {
    Synth& chip = parts_[size_t(part)].chip;
    for (size_t w = 0; w < words; ++w) {
      if (log[w] & audio::kOwed) {
        size_t n = log[w] & ~audio::kOwed;
        chip.GenerateSums(out, n);
        out += n;
      } else {
        chip.Write(uint8_t(log[w] >> 8), uint8_t(log[w]));
      }
    }
  }
  void Join() override {
    chip_ = parts_[0].chip;
    for (size_t p = 1; p < parts_.size(); ++p) chip_.TakeChannels(parts_[p].chip, parts_[p].chip.Made());
    chip_.MakeOnly(kAllChannels);
    parts_.clear();
  }

 private:
  struct alignas(64) Part {  // each on cache lines of its own: each thread writes to its own part
    Synth chip;
  };
  Synth& chip_;
  std::vector<Part> parts_;
};

struct Device {
  bool present = false;
  Synth synth;
  uint8_t address = 0;
  Ticks chip_time = 0;
  uint64_t rendered = 0;  // the index of the next sample the chip owes
  audio::StreamId stream = 0;
  Timer timers[2];
  Ticks overflow_due = UINT64_MAX;  // the first running timer's next overflow: a status read mostly comes before
  bool mask[2] = {false, false};
  bool flag[2] = {false, false};
  std::vector<int16_t> scratch;
  uint64_t first_sample = 0;
  WriteTap tap = nullptr;
  ChipParts parts{synth};
} d;

// The chip's time runs at least as fast as the machine's.
Ticks CatchUp() {
  if (d.chip_time < Now()) d.chip_time = Now();
  return d.chip_time;
}

void RenderUpTo(Ticks t) {
  uint64_t target = audio::StreamIndexAt(kSampleHz, t);
  if (target <= d.rendered) return;
  size_t n = size_t(target - d.rendered);
  d.rendered = target;
  if (!audio::Listening()) {
    audio::Skip(d.stream, n);
    return;
  }
  if (audio::Deferring()) {
    audio::Owe(d.stream, n);
    return;
  }
  if (d.scratch.size() < n) d.scratch.resize(n);
  d.synth.Generate(d.scratch.data(), n);
  audio::Push(d.stream, d.scratch.data(), n);
}

void NoteOverflowDue() {
  d.overflow_due = UINT64_MAX;
  for (const Timer& timer : d.timers) {
    if (timer.running && timer.next_overflow < d.overflow_due) d.overflow_due = timer.next_overflow;
  }
}

void UpdateTimers(Ticks t) {
  if (t < d.overflow_due) return;
  for (int i = 0; i < 2; ++i) {
    Timer& timer = d.timers[i];
    if (!timer.running || t < timer.next_overflow) continue;
    Ticks overflows = (t - timer.next_overflow) / timer.period + 1;
    timer.next_overflow += overflows * timer.period;
    if (!d.mask[i]) d.flag[i] = true;
  }
  NoteOverflowDue();
}

void WriteTimerControl(uint8_t value, Ticks t) {
  UpdateTimers(t);
  if (value & 0x80) {  // IRQ reset: clears the flags, the other bits do nothing
    d.flag[0] = d.flag[1] = false;
    return;
  }
  d.mask[0] = value & 0x40;
  d.mask[1] = value & 0x20;
  for (int i = 0; i < 2; ++i) {
    bool start = value & (1 << i);
    Timer& timer = d.timers[i];
    if (start && !timer.running) {
      timer.period = TimerPeriod(i + 1, timer.value);
      timer.next_overflow = t + timer.period;
    }
    timer.running = start;
  }
  NoteOverflowDue();
}

uint8_t Status(Ticks t) {
  UpdateTimers(t);
  uint8_t s = 0;
  if (d.flag[0]) s |= 0x40;
  if (d.flag[1]) s |= 0x20;
  if (s) s |= 0x80;
  return s;
}

uint8_t In388(uint16_t port) {
  if (port != 0x388) return 0xFF;  // the data port reads nothing back
  Ticks t = CatchUp();
  uint8_t s = Status(t);
  d.chip_time += kBusCycle;
  return s;
}

void Out388(uint16_t port, uint8_t value) {
  Ticks t = CatchUp();
  if (port == 0x388) {
    d.address = value;
    return;
  }
  RenderUpTo(t);
  switch (d.address) {
    case 0x02: d.timers[0].value = value; break;
    case 0x03: d.timers[1].value = value; break;
    case 0x04: WriteTimerControl(value, t); break;
  }
  if (d.tap) d.tap(d.rendered - d.first_sample, d.address, value);
  d.synth.Write(d.address, value);
  if (audio::Deferring()) audio::Tell(d.stream, uint32_t(d.address) << 8 | value);
}

}  // namespace

void Init() {
  d.present = Config().adlib;
  if (!d.present) return;
  d.synth.Reset();
  d.address = 0;
  d.chip_time = Now();
  d.rendered = d.first_sample = audio::StreamIndexAt(kSampleHz, Now());
  for (Timer& timer : d.timers) timer = Timer{};
  NoteOverflowDue();
  d.mask[0] = d.mask[1] = d.flag[0] = d.flag[1] = false;
  d.stream = audio::OpenStream(
      kSampleHz, [](Ticks t) { RenderUpTo(t > d.chip_time ? t : d.chip_time); }, &d.parts);
  RegisterPorts(0x388, 0x389, In388, Out388);
}

void Shutdown() {
  if (!d.present) return;
  UnregisterPorts(0x388, 0x389);
  audio::CloseStream(d.stream);
  d.present = false;
}

bool Present() { return d.present; }
const Synth& Chip() { return d.synth; }
Ticks ChipTime() { return d.chip_time; }
void SetWriteTap(WriteTap tap) { d.tap = tap; }

}  // namespace pc::opl
