// What one Sound Blaster block costs the interrupt: retiring and mixing eight busy voices (looping
// samples at different rates, one near the top a module can ask for) and converting the block to the
// card's bytes. Reported as the fraction of the block's 11.52 ms of sound; the goal is under 0.1%.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "program/bank/stage.h"
#include "pc/core/machine.h"
#include "pc/runtime/files.h"
#include "program/sound/blaster.h"
#include "program/sound/samples.h"
#include "program/sound/voices.h"

namespace {

void BM_MixEightBusyVoices(benchmark::State& state) {
  pc::Boot(pc::MachineConfig{}, pc::BootInfo{});
  XmsInit();
  XmsEntry();
  CreateSamplePool();
  const char* name = "BENCHMIX.SMP";
  {
    std::ofstream out(name, std::ios::binary);
    for (int i = 0; i < 20000; ++i) out.put(char((i * 7) & 0xFF));
  }
  pc::rt::File file;
  pc::rt::Reset(file, name, pc::rt::FileMode::kReadOnly);
  SampleHandle* sample = nullptr;
  LoadSample(file, sample, 20000);
  pc::rt::Close(file);
  std::remove(name);
  ClearVoices();
  const uint32_t rates[8] = {8363, 11025, 16726, 22222, 4181, 33452, 7000, 150000};
  for (int v = 0; v < 8; ++v) StartVoice(sample, uint8_t(128 + v), true, 0, 1000, 19000, rates[v], 48);
  std::vector<uint8_t> out(256);
  uint64_t blocks = 0;
  for (auto _ : state) {
    RetireVoices();
    MixVoices();
    ConvertMixBuffer(out.data());
    benchmark::DoNotOptimize(out.data());
    ++blocks;
  }
  // Work seconds per second of sound: the share of the block's time the interrupt takes.
  double sound_s = double(blocks) * kBlockSamples * 45e-6;
  state.counters["percent_of_block_time"] =
      benchmark::Counter(sound_s / 100, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  FreeSamplePool();
  pc::Shutdown();
}
BENCHMARK(BM_MixEightBusyVoices);

}  // namespace
