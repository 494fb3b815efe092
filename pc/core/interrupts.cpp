#include "pc/core/interrupts.h"

#include <array>
#include <map>

#include "pc/core/pic.h"

namespace pc {
namespace {
struct CpuState {
  std::array<IntHandler, 256> vectors;
  std::map<uint32_t, IntHandler> far_entries;
  uint16_t next_far_offset = 0;
};
CpuState& Cpu() {
  static CpuState cpu;
  return cpu;
}
// Apart from the vectors, so that the test every interrupt delivery makes costs no guard.
constinit bool interrupt_flag = true;

// Far entries live in a segment of the ROM area that nothing else uses.
constexpr uint16_t kFarEntrySeg = 0xF800;

struct FlagSaver {
  bool saved;
  FlagSaver() : saved(interrupt_flag) { interrupt_flag = false; }
  ~FlagSaver() { interrupt_flag = saved; }
};
}  // namespace

IntHandler GetVector(uint8_t vector) { return Cpu().vectors[vector]; }
void SetVector(uint8_t vector, IntHandler handler) { Cpu().vectors[vector] = std::move(handler); }
void ClearVectors() { Cpu().vectors.fill(nullptr); }

void Int(uint8_t vector, Regs& regs) {
  IntHandler handler = Cpu().vectors[vector];
  if (handler) handler(regs);
}

FarPtr MakeFarEntry(IntHandler handler) {
  FarPtr entry{uint16_t(Cpu().next_far_offset), kFarEntrySeg};
  Cpu().next_far_offset = uint16_t(Cpu().next_far_offset + 16);
  Cpu().far_entries[entry.Linear()] = std::move(handler);
  return entry;
}

void CallFar(FarPtr entry, Regs& regs) {
  auto it = Cpu().far_entries.find(entry.Linear());
  if (it == Cpu().far_entries.end()) return;
  IntHandler handler = it->second;  // the call may register more entries
  handler(regs);
}

void ClearFarEntries() {
  Cpu().far_entries.clear();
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
  IntHandler handler = Cpu().vectors[vector];
  if (!handler) return;
  Regs regs;
  ++interrupt_depth;
  {
    FlagSaver flag;
    handler(regs);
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
