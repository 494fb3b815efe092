#include "pc/core/pic.h"

#include <bit>

#include "pc/core/interrupts.h"
#include "pc/core/ports.h"

namespace pc::pic {
namespace detail {
bool any_request = false;
}
namespace {
struct Controller {
  uint8_t irr = 0;    // requests
  uint8_t isr = 0;    // in service
  uint8_t imr = 0;    // mask
  uint8_t base = 0;   // vector of IRQ 0 of this controller
  int init_step = 0;  // ICW2..ICW4 expected after ICW1
  bool icw4 = false;
  bool read_isr = false;
};
Controller master, slave;
void NoteRequests() { detail::any_request = (master.irr | slave.irr) != 0; }
bool servicing = false;

Controller& For(uint16_t port) { return (port & 0x80) ? slave : master; }

// Lowest set bit = highest priority. Returns 8 when none.
int Highest(uint8_t bits) { return std::countr_zero(unsigned(bits) | 0x100u); }

void EndOfInterrupt(Controller& c) {
  int level = Highest(c.isr);
  if (level < 8) c.isr = uint8_t(c.isr & ~(1 << level));
}

void WriteCommand(uint16_t port, uint8_t value) {
  Controller& c = For(port);
  if (value & 0x10) {  // ICW1
    c.imr = 0;
    c.isr = 0;
    c.irr = 0;
    NoteRequests();
    c.icw4 = value & 0x01;
    c.init_step = 2;
    return;
  }
  if ((value & 0x18) == 0x08) {  // OCW3
    if (value & 0x02) c.read_isr = value & 0x01;
    return;
  }
  if ((value & 0xE0) == 0x20) EndOfInterrupt(c);                                  // non-specific EOI
  else if ((value & 0xE0) == 0x60) c.isr = uint8_t(c.isr & ~(1 << (value & 7)));  // specific EOI
  Service();
}

void WriteData(uint16_t port, uint8_t value) {
  Controller& c = For(port);
  switch (c.init_step) {
    case 2:
      c.base = value & 0xF8;
      c.init_step = 3;
      return;
    case 3: c.init_step = c.icw4 ? 4 : 0; return;
    case 4: c.init_step = 0; return;
    default: c.imr = value; Service();
  }
}

uint8_t ReadCommand(uint16_t port) {
  const Controller& c = For(port);
  return c.read_isr ? c.isr : c.irr;
}
uint8_t ReadData(uint16_t port) { return For(port).imr; }

void PortOut(uint16_t port, uint8_t value) {
  if (port & 1) WriteData(port, value);
  else WriteCommand(port, value);
}
uint8_t PortIn(uint16_t port) { return (port & 1) ? ReadData(port) : ReadCommand(port); }

// The next vector to deliver, or -1.
int NextVector() {
  int in_service = Highest(master.isr);
  uint8_t pending = uint8_t(master.irr & ~master.imr);
  // The slave's output drives master line 2 while it has a deliverable request.
  int slave_level = Highest(uint8_t(slave.irr & ~slave.imr));
  if (slave_level < 8 && slave_level < Highest(slave.isr)) pending |= 0x04;
  else pending = uint8_t(pending & ~0x04);
  int level = Highest(pending);
  if (level >= 8 || level >= in_service) return -1;
  master.isr |= uint8_t(1 << level);
  if (level != 2) {
    master.irr = uint8_t(master.irr & ~(1 << level));
    NoteRequests();
    return master.base + level;
  }
  slave.isr |= uint8_t(1 << slave_level);
  slave.irr = uint8_t(slave.irr & ~(1 << slave_level));
  NoteRequests();
  return slave.base + slave_level;
}
}  // namespace

void Init() {
  master = {};
  slave = {};
  NoteRequests();
  master.base = 0x08;
  slave.base = 0x70;
  // The BIOS leaves IRQ 0, 1 and the cascade unmasked, and IRQ 9, which it hands on as IRQ 2 (a card
  // jumpered to IRQ 2 drives IRQ 9 on the AT bus); a device driver unmasks its own line.
  master.imr = 0xF8;
  slave.imr = 0xFD;
  servicing = false;
  RegisterPorts(0x20, 0x21, PortIn, PortOut);
  RegisterPorts(0xA0, 0xA1, PortIn, PortOut);
}

void Shutdown() {
  UnregisterPorts(0x20, 0x21);
  UnregisterPorts(0xA0, 0xA1);
}

void Raise(int irq) {
  if (irq < 8) master.irr |= uint8_t(1 << irq);
  else slave.irr |= uint8_t(1 << (irq - 8));
  NoteRequests();
  Service();
}

void Service() {
  if (servicing) return;  // a handler's EOI or STI lands here; the loop below picks up what it unblocked
  if ((master.irr | slave.irr) == 0) return;  // the common case: every time-passing call ends here
  servicing = true;
  while (InterruptsEnabled()) {
    int vector = NextVector();
    if (vector < 0) break;
    pc::detail::DeliverHardware(uint8_t(vector));
  }
  servicing = false;
}

uint16_t InService() { return uint16_t(master.isr | (slave.isr << 8)); }
uint16_t Requested() { return uint16_t(master.irr | (slave.irr << 8)); }

}  // namespace pc::pic
