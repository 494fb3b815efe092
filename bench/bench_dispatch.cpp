// What the machine's dispatch costs on its own: a device's event that schedules its next one (as the
// timer's channel does), and a hardware interrupt through a handler that chains to the one it replaced
// (as the program's timer handler does), delivered through the interrupt controller.
#include <benchmark/benchmark.h>

#include "pc/core/clock.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/pic.h"
#include "pc/core/ports.h"

namespace {

uint64_t fired = 0;
void Rearm() {
  ++fired;
  pc::Schedule(pc::Now() + 100, Rearm);
}

void BM_DeviceEvents(benchmark::State& state) {
  pc::Boot(pc::MachineConfig{}, pc::BootInfo{});
  pc::SetSpeed(pc::Speed::kFast);
  pc::Schedule(pc::Now() + 100, Rearm);
  fired = 0;
  for (auto _ : state) pc::PassTime(100 * 64);
  state.counters["events_per_s"] = benchmark::Counter(double(fired), benchmark::Counter::kIsRate);
  pc::Shutdown();
}
BENCHMARK(BM_DeviceEvents);

pc::IntHandler Chained;
uint64_t handled = 0;

void BM_ChainedInterrupt(benchmark::State& state) {
  pc::Boot(pc::MachineConfig{}, pc::BootInfo{});
  pc::SetSpeed(pc::Speed::kFast);
  constexpr uint8_t kVector = 0x0B;  // IRQ 3 on the master controller, which nothing else uses here
  pc::SetVector(kVector, [](pc::Regs&) { ++handled; });
  Chained = pc::GetVector(kVector);
  pc::SetVector(kVector, [](pc::Regs& r) {
    Chained(r);
    pc::Out8(0x20, 0x20);
  });
  pc::Out8(0x21, uint8_t(pc::In8(0x21) & ~0x08));
  handled = 0;
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) {
      pc::pic::Raise(3);
      pc::pic::Service();
    }
  }
  state.counters["interrupts_per_s"] = benchmark::Counter(double(handled), benchmark::Counter::kIsRate);
  Chained = nullptr;
  pc::Shutdown();
}
BENCHMARK(BM_ChainedInterrupt);

}  // namespace
