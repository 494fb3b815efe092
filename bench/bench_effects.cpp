// The host cost of one frame of each presentation scene against the virtual time that frame stands for
// on the screen: a retrace (1/70 s) for the rotozoom, the fire and the lens, two timer ticks (1/25 s)
// for the frame-locked cube scene. The counter virtual_over_host says how many times faster than the
// display needs the host draws a frame; below 1 the scene could not keep up in real speed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "program/effects/effects.h"
#include "pc/core/machine.h"
#include "pc/runtime/runtime.h"
#include "program/shell/shell.h"

namespace {

constexpr double kRetraceSeconds = 1.0 / 70;
constexpr double kCubeFrameSeconds = 2.0 / 50;

struct Machine {
  Machine() {
    pc::Boot(pc::MachineConfig{}, pc::BootInfo{});
    WorkBuffer = pc::rt::GetMem(65536);
    EffectsInit();
    uint8_t* texture = pc::Ptr(WorkBuffer);
    for (int i = 0; i < 65536; ++i) texture[i] = uint8_t(i ^ (i >> 8));
  }
  ~Machine() { pc::Shutdown(); }
};

template <typename Body>
void RunFrames(benchmark::State& state, double virtual_seconds, Body body) {
  Machine machine;
  uint32_t frame = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body(frame++);
  const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["virtual_over_host"] = host > 0 ? virtual_seconds * double(state.iterations()) / host : 0;
}

void BM_RotoZoomFrame(benchmark::State& state) {
  BuildRotoTables();
  RunFrames(state, kRetraceSeconds, [](uint32_t f) { RotoZoom(0x8000, 0x8000, uint16_t(250 + f % 200), uint8_t(f)); });
}

// The cube's visible faces as the scene draws them: six triangles of a face-sized window, and the page
// copy that shows the frame.
void BM_CubeFrame(benchmark::State& state) {
  pc::FarPtr texture = pc::rt::GetMem(48600);
  const uint16_t page = WorkBuffer.seg;
  TriangleTarget = page;
  RunFrames(state, kCubeFrameSeconds, [&](uint32_t f) {
    DrawSegment = page;
    ClearPage();
    for (int k = 0; k < 3; ++k) {
      const int16_t x = int16_t(10 + 30 * k), y = int16_t(10 + (f & 7));
      TexTriangle({x, y, 0, 0}, {int16_t(x + 40), y, 88, 0}, {int16_t(x + 40), int16_t(y + 40), 88, 88}, texture, 0);
      TexTriangle({x, y, 0, 0}, {int16_t(x + 40), int16_t(y + 40), 88, 88}, {x, int16_t(y + 40), 0, 88}, texture, 0);
    }
    for (int k = 0; k < 6; ++k) PutImage(int16_t(40 * k), 120, LetterSprites[size_t(k)], ModeCopy);
    CopyPage(page, kScreenSegment);
  });
}

void BM_FireFrame(benchmark::State& state) {
  std::vector<uint8_t> fire(kFireBufferBytes, 0);
  FireSeed = {1, 2};
  RunFrames(state, kRetraceSeconds, [&](uint32_t) {
    FireStep(fire.data());
    std::copy(fire.begin(), fire.begin() + 44800, pc::Ptr(WorkBuffer) + 19200);
    CopyPage(WorkBuffer.seg, kScreenSegment);
  });
}

void BM_LensFrame(benchmark::State& state) {
  pc::FarPtr block = pc::rt::GetMem(64016);
  const uint16_t page = uint16_t(block.seg + 1);
  RunFrames(state, kRetraceSeconds, [&](uint32_t f) {
    CopyPage(WorkBuffer.seg, page);
    ApplyLens(page, int16_t(25 + f % 190), int16_t(13 + f % 98));
    CopyPage(page, kScreenSegment);
  });
}

BENCHMARK(BM_RotoZoomFrame);
BENCHMARK(BM_CubeFrame);
BENCHMARK(BM_FireFrame);
BENCHMARK(BM_LensFrame);

}  // namespace
