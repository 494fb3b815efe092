// How fast the virtual PC runs the things every screen of the magazine does: waiting for the retrace and
// turning video memory into a frame. Each figure comes with a reference measured in the same run (a plain
// copy of one frame's pixels), so results compare across machines.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pc/core/clock.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/ports.h"
#include "pc/chips/vga/vga.h"

namespace {

void BootFast() {
  pc::Boot(pc::MachineConfig{}, pc::BootInfo{});
  pc::SetSpeed(pc::Speed::kFast);
}

void WaitRetrace() {
  while (pc::In8(0x3DA) & 8) {}
  while (!(pc::In8(0x3DA) & 8)) {}
}

void BM_RetraceWait(benchmark::State& state) {
  BootFast();
  pc::Ticks start = pc::Now();
  for (auto _ : state) WaitRetrace();
  double virtual_s = double(pc::Now() - start) / double(pc::kPitHz);
  state.counters["virtual_s_per_wall_s"] = benchmark::Counter(virtual_s, benchmark::Counter::kIsRate);
  pc::Shutdown();
}
BENCHMARK(BM_RetraceWait);

void BM_RenderText(benchmark::State& state) {
  BootFast();
  for (int i = 0; i < 80 * 25; ++i) pc::Poke16(pc::kTextVideoSeg, uint16_t(i * 2), uint16_t(0x1F00 | (i & 0xFF)));
  pc::vga::Frame frame;
  for (auto _ : state) {
    pc::vga::Render(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  pc::Shutdown();
}
BENCHMARK(BM_RenderText);

void BM_RenderMode13h(benchmark::State& state) {
  BootFast();
  pc::Regs r;
  r.ax = 0x0013;
  pc::Int(0x10, r);
  for (int i = 0; i < 320 * 200; ++i) pc::Poke8(pc::kGraphicsVideoSeg, uint16_t(i), uint8_t(i));
  pc::vga::Frame frame;
  for (auto _ : state) {
    pc::vga::Render(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  pc::Shutdown();
}
BENCHMARK(BM_RenderMode13h);

// Reference: copying one 720x400 frame of pixels.
void BM_ReferenceFrameCopy(benchmark::State& state) {
  std::vector<uint32_t> from(720 * 400, 0x123456), to(720 * 400);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ReferenceFrameCopy);

}  // namespace
