#include "pc/core/interrupts.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "pc/core/pic.h"

namespace pc {
namespace {
// A handler is called where it lies, without a copy: one that replaces its own vector while it runs (a
// driver removing itself) leaves the old handler among the retired until no handler runs any more.
// A plain global rather than a function's static, so the path every interrupt takes has no guard to
// test; nothing raises an interrupt before main.
struct CpuState {
  std::array<std::unique_ptr<IntHandler>, 256> vectors{};
  std::array<uint16_t, 256> running{};
  int running_total = 0;
  std::vector<std::unique_ptr<IntHandler>> retired;
  uint16_t next_far_offset = 0;
};
CpuState cpu_state;
// Far entries are called now and then, not at every interrupt: a map of their own beside the record.
std::map<uint32_t, IntHandler>& FarEntries() {
  static std::map<uint32_t, IntHandler> entries;
  return entries;
}
CpuState& Cpu() { return cpu_state; }
// Apart from the vectors, so that the test every interrupt delivery makes costs no guard.
constinit bool interrupt_flag = true;

// Far entries live in a segment of the ROM area that nothing else uses.
constexpr uint16_t kFarEntrySeg = 0xF800;

struct FlagSaver {
  bool saved;
  FlagSaver() : saved(interrupt_flag) { interrupt_flag = false; }
  ~FlagSaver() { interrupt_flag = saved; }
};

class Running {
 public:
  explicit Running(uint8_t vector) : vector_(vector) {
    ++Cpu().running[vector];
    ++Cpu().running_total;
  }
  ~Running() {
    CpuState& cpu = Cpu();
    --cpu.running[vector_];
    if (--cpu.running_total == 0 && !cpu.retired.empty()) cpu.retired.clear();
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  uint8_t vector_;
};

// Null when the vector is empty.
const IntHandler* Handler(uint8_t vector) {
  const IntHandler* h = Cpu().vectors[vector].get();
  return h && *h ? h : nullptr;
}
}  // namespace

IntHandler GetVector(uint8_t vector) {
  const IntHandler* h = Handler(vector);
  return h ? *h : IntHandler{};
}
void SetVector(uint8_t vector, IntHandler handler) {
  CpuState& cpu = Cpu();
  std::unique_ptr<IntHandler> next = handler ? std::make_unique<IntHandler>(std::move(handler)) : nullptr;
  if (cpu.running[vector] && cpu.vectors[vector]) cpu.retired.push_back(std::move(cpu.vectors[vector]));
  cpu.vectors[vector] = std::move(next);
}
void ClearVectors() {
  for (uint32_t v = 0; v < 256; ++v) SetVector(uint8_t(v), nullptr);
}

void Int(uint8_t vector, Regs& regs) {
  const IntHandler* handler = Handler(vector);
  if (!handler) return;
  Running running(vector);
  (*handler)(regs);
}

FarPtr MakeFarEntry(IntHandler handler) {
  FarPtr entry{uint16_t(Cpu().next_far_offset), kFarEntrySeg};
  Cpu().next_far_offset = uint16_t(Cpu().next_far_offset + 16);
  FarEntries()[entry.Linear()] = std::move(handler);
  return entry;
}

void CallFar(FarPtr entry, Regs& regs) {
  auto it = FarEntries().find(entry.Linear());
  if (it == FarEntries().end()) return;
  IntHandler handler = it->second;  // the call may register more entries
  handler(regs);
}

void ClearFarEntries() {
  FarEntries().clear();
  Cpu().next_far_offset = 0;
}

void Cli() { interrupt_flag = false; }
void Sti() {
  interrupt_flag = true;
  pic::Service();
}
bool InterruptsEnabled() { return interrupt_flag; }
namespace detail {
int interrupt_depth = 0;

void DeliverHardware(uint8_t vector) {
  const IntHandler* handler = Handler(vector);
  if (!handler) return;
  Regs regs;
  ++interrupt_depth;
  {
    Running running(vector);
    FlagSaver flag;
    (*handler)(regs);
  }
  --interrupt_depth;
}
void ResetCpu() {
  ClearVectors();
  ClearFarEntries();
  interrupt_flag = true;
  interrupt_depth = 0;
}
}  // namespace detail

}  // namespace pc
