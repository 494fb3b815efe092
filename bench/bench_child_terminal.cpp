// What a program on the magazine's screen costs the machine: one second's worth of paced output (64 KB
// of coloured text in 2 KB pieces) fed to the child's terminal and drawn into text memory after each
// piece, as the run loop does. The share of a second it takes is the share of a core a flooding child
// costs at most; the reference is a plain copy of the same bytes, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/firmware/dos/child/session.h"
#include "pc/firmware/dos/child/terminal.h"

namespace {

std::string PacedSecond() {
  std::string out;
  for (int n = 0; out.size() < pc::dos::child::kOutputBytesPerSecond; ++n)
    out += "\x1b[3" + std::to_string(n % 8) + "mline " + std::to_string(n) + " of a flood \x1b[1;4" +
           std::to_string((n / 8) % 8) + "m\xe2\x96\x88\xe2\x96\x88\x1b[0m\r\n";
  return out.substr(0, pc::dos::child::kOutputBytesPerSecond);
}

constexpr size_t kPiece = 2048;

void BM_TerminalPacedSecond(benchmark::State& state) {
  pc::Boot(pc::MachineConfig{}, pc::BootInfo{});
  pc::Regs mode;
  mode.ax = 0x0003;
  pc::Int(0x10, mode);
  std::string second = PacedSecond();
  pc::dos::child::Terminal terminal;
  for (auto _ : state) {
    for (size_t at = 0; at < second.size(); at += kPiece) {
      terminal.Feed(std::string_view(second).substr(at, kPiece));
      terminal.Draw();
    }
  }
  state.counters["cpu_per_paced_second"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  pc::Shutdown();
}
BENCHMARK(BM_TerminalPacedSecond)->Unit(benchmark::kMillisecond);

void BM_TerminalReferenceCopy(benchmark::State& state) {
  std::string second = PacedSecond(), copy(second.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), second.data(), second.size());
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_TerminalReferenceCopy)->Unit(benchmark::kMillisecond);

}  // namespace
