// What a module costs: virtual seconds of a busy four-channel module, replayed on its 1 kHz timer and
// mixed through the card, per wall second; beside it the same machine with the card running and no
// module, as the reference measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "program/bank/stage.h"
#include "pc/core/clock.h"
#include "pc/core/machine.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"
#include "program/sound/blaster.h"
#include "program/sound/mod_loader.h"
#include "program/sound/mod_replay.h"
#include "program/sound/samples.h"
#include "program/sound/voices.h"
#include "program/bank/settings.h"

namespace {

constexpr const char* kFile = "BENCHMOD.MOD";

// Every channel strikes a looping note each row, under arpeggio, vibrato, slides and portamento.
std::vector<uint8_t> BusyModule() {
  std::vector<uint8_t> m(1084, 0);
  for (int i = 0; i < 4; ++i) {
    size_t e = size_t(20 + 30 * i);
    m[e + 22] = 0x08, m[e + 23] = 0x00;  // 2048 words
    m[e + 25] = 64;
    m[e + 27] = 1;
    m[e + 28] = 0x07, m[e + 29] = 0xFF;
  }
  m[950] = 1;
  std::copy_n("M.K.", 4, m.begin() + 1080);
  const uint16_t periods[4] = {428, 339, 285, 214};
  const uint8_t effects[4][2] = {{0x0, 0x47}, {0x4, 0x46}, {0xA, 0x01}, {0x1, 0x02}};
  for (int row = 0; row < 64; ++row)
    for (int c = 0; c < 4; ++c) {
      uint16_t p = uint16_t(periods[(c + row) % 4] >> (row % 3 == 0 ? 1 : 0));
      m.push_back(uint8_t(p >> 8));
      m.push_back(uint8_t(p));
      m.push_back(uint8_t((c + 1) << 4 | effects[c][0]));
      m.push_back(effects[c][1]);
    }
  for (int i = 0; i < 4 * 4096; ++i) m.push_back(uint8_t((i * (i % 4096 / 512 + 3)) & 0xFF));
  return m;
}

void StartMachine(bool with_module) {
  pc::Boot(pc::MachineConfig{}, pc::BootInfo{});
  pc::SetSpeed(pc::Speed::kFast);
  pc::rt::ExitProc = nullptr;
  MusicVolume = 16;
  XmsInit();
  XmsEntry();
  uint16_t port;
  uint8_t irq, dma;
  if (!ParseBlaster(port, irq, dma) || !SbInit(port, irq, dma)) return;
  CreateSamplePool();
  StartSoundOutput();
  SaveTimerVector();
  InitModPlayer();
  InstallModTimer();
  if (!with_module) return;
  auto bytes = BusyModule();
  std::ofstream(kFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  pc::rt::File file;
  pc::rt::Reset(file, kFile, pc::rt::FileMode::kReadOnly);
  LoadModule(file);
  pc::rt::Close(file);
  StartModule();
}

void StopMachine() {
  UnloadModule();
  RemoveModTimer();
  StopSoundOutput();
  ReleaseSb();
  FreeSamplePool();
  pc::Shutdown();
  std::remove(kFile);
}

void RunVirtualSeconds(benchmark::State& state, bool with_module) {
  StartMachine(with_module);
  if (with_module && !ModPlaying) state.SkipWithError("the module did not start");
  uint64_t seconds = 0;
  for (auto _ : state) {
    pc::PassTime(pc::TicksFromMs(1000));
    ++seconds;
  }
  state.counters["times_real_time"] = benchmark::Counter(double(seconds), benchmark::Counter::kIsRate);
  StopMachine();
}

// The reference: the card mixing silence on the same timer.
void BM_CardWithoutModule(benchmark::State& state) { RunVirtualSeconds(state, false); }
void BM_ModuleReplayAndMixing(benchmark::State& state) { RunVirtualSeconds(state, true); }

}  // namespace

BENCHMARK(BM_CardWithoutModule)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleReplayAndMixing)->Unit(benchmark::kMillisecond);
