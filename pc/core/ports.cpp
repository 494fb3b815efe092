#include "pc/core/ports.h"

#include <array>

#include "pc/core/clock.h"
#include "pc/core/interrupts.h"

namespace pc {
namespace {
struct PortSlot {
  PortIn in = nullptr;
  PortOut out = nullptr;
  PortWait wait = nullptr;
  PortEdgeWait edge_wait = nullptr;
};
std::array<PortSlot, 0x10000>& Table() {
  static std::array<PortSlot, 0x10000> table{};
  return table;
}
}  // namespace

void RegisterPorts(uint16_t first, uint16_t last, PortIn in, PortOut out) {
  for (uint32_t p = first; p <= last; ++p) Table()[p] = {in, out};
}
void UnregisterPorts(uint16_t first, uint16_t last) {
  for (uint32_t p = first; p <= last; ++p) Table()[p] = {};
}
void ClearPorts() { Table().fill({}); }
void SetPortWait(uint16_t port, PortWait wait) { Table()[port].wait = wait; }
void SetPortEdgeWait(uint16_t port, PortEdgeWait wait) { Table()[port].edge_wait = wait; }

// Nothing drives the bus: the read floats high after the bus cycle, about a microsecond. A program
// polling a port that is not there then spends virtual time as it would on the machine, so the run's
// time limits still end it.
uint8_t UndecodedRead() {
  if (InterruptDepth() == 0) AdvanceTo(Now() + TicksFromUs(1) + 1);
  return 0xFF;
}

uint8_t In8(uint16_t port) {
  const PortSlot& slot = Table()[port];
  return slot.in ? slot.in(port) : UndecodedRead();
}
void Out8(uint16_t port, uint8_t value) {
  const PortSlot& slot = Table()[port];
  if (slot.out) slot.out(port, value);
}
uint8_t WaitIn8(uint16_t port, uint8_t mask, uint8_t want) {
  if (PortWait wait = Table()[port].wait) return wait(port, mask, want);
  for (;;) {
    uint8_t value = In8(port);
    if ((value & mask) == want) return value;
  }
}
void WaitIn8Edges(uint16_t port, uint8_t mask, uint32_t count) {
  if (PortEdgeWait wait = Table()[port].edge_wait) return wait(port, mask, count);
  for (; count > 0; --count) {
    WaitIn8(port, mask, 0);
    WaitIn8(port, mask, mask);
  }
}
uint16_t In16(uint16_t port) { return uint16_t(In8(port) | (In8(uint16_t(port + 1)) << 8)); }
void Out16(uint16_t port, uint16_t value) {
  Out8(port, uint8_t(value));
  Out8(uint16_t(port + 1), uint8_t(value >> 8));
}

}  // namespace pc
