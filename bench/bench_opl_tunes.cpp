// How many times faster than real time the FM chip plays the sample issue's tunes: each tune is played
// once by the tune player on a booted machine with nobody listening, its register writes recorded with
// the sample each falls on, and the benchmark replays those writes into a fresh chip and synthesises
// every sample in between, as a capture or the window's sound would.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/chips/opl/opl.h"
#include "pc/chips/opl/synth.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/runtime/runtime.h"
#include "program/sound/adlib.h"
#include "tools/zeb-build/tune_import.h"

namespace {

constexpr double kTuneSeconds = 30;

struct Write {
  uint64_t sample;
  uint8_t reg, value;
};
std::vector<Write>* recording = nullptr;

std::vector<Write> Record(const std::vector<uint8_t>& tune) {
  std::vector<Write> writes;
  recording = &writes;
  pc::Boot(pc::MachineConfig{}, pc::BootInfo{});
  pc::rt::ExitProc = nullptr;
  MasterVolume = 64;
  InstallTunePlayer();
  pc::opl::SetWriteTap([](uint64_t sample, uint8_t reg, uint8_t value) { recording->push_back({sample, reg, value}); });
  const pc::FarPtr at{0x0000, 0x9000};
  std::memcpy(pc::Ptr(at), tune.data(), tune.size());
  if (PlayTune(at) == 0) pc::PassTime(pc::TicksFromMs(int64_t(kTuneSeconds * 1000)));
  pc::opl::SetWriteTap(nullptr);
  while (pc::rt::ExitProcedure p = pc::rt::ExitProc) {
    pc::rt::ExitProc = nullptr;
    p();
  }
  pc::Shutdown();
  recording = nullptr;
  return writes;
}

const std::vector<std::vector<Write>>& Tunes() {
  static const std::vector<std::vector<Write>> tunes = [] {
    std::vector<std::vector<Write>> all;
    std::filesystem::path dir = std::filesystem::path(ZEB_SOURCE_DIR) / "content/ZEB-29/tunes";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path().extension() == ".tune") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      std::ifstream in(file);
      std::stringstream text;
      text << in.rdbuf();
      zebbuild::Problems problems;
      std::vector<uint8_t> tune = zebbuild::ImportTune(text.str(), file.string(), problems);
      if (!tune.empty()) all.push_back(Record(tune));
    }
    return all;
  }();
  return tunes;
}

void BM_OplSampleIssueTunes(benchmark::State& state) {
  const auto& tunes = Tunes();
  const uint64_t length = uint64_t(kTuneSeconds * pc::opl::kSampleHz);
  std::vector<int16_t> out(length);
  uint64_t samples = 0;
  for (auto _ : state) {
    for (const auto& writes : tunes) {
      pc::opl::Synth s;
      uint64_t made = 0;
      for (const Write& w : writes) {
        uint64_t to = std::min(w.sample, length);
        if (to > made) s.Generate(out.data() + made, size_t(to - made));
        made = std::max(made, to);
        s.Write(w.reg, w.value);
      }
      s.Generate(out.data() + made, size_t(length - made));
      benchmark::DoNotOptimize(out.data());
      samples += length;
    }
  }
  state.counters["tunes"] = double(tunes.size());
  state.counters["times_real_time"] =
      benchmark::Counter(double(samples) / pc::opl::kSampleHz, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OplSampleIssueTunes)->Unit(benchmark::kMillisecond);

}  // namespace
