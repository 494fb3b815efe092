// The interrupt vector table, software interrupts, far-call entry points and the CPU's interrupt flag.
#pragma once
#include <cstdint>
#include <functional>

#include "pc/core/memory.h"

namespace pc {

#define PC_REG16(r) \
  union {           \
    uint16_t r##x;  \
    struct {        \
      uint8_t r##l; \
      uint8_t r##h; \
    };              \
  }

// The register record a software interrupt or a far call takes and gives back.
struct Regs {
  PC_REG16(a);
  PC_REG16(b);
  PC_REG16(c);
  PC_REG16(d);
  uint16_t si = 0, di = 0, bp = 0, ds = 0, es = 0;
  bool cf = false;  // carry: the services' error flag
  bool zf = false;  // zero: INT 16h AH=01h "no key"
  Regs() : ax(0), bx(0), cx(0), dx(0) {}
};
#undef PC_REG16

// An interrupt handler. A hardware interrupt's handler gets a fresh record it may ignore.
using IntHandler = std::function<void(Regs&)>;

IntHandler GetVector(uint8_t vector);
void SetVector(uint8_t vector, IntHandler handler);
void ClearVectors();

// A software interrupt: runs the handler now. The interrupt flag is left as it is: the BIOS and DOS
// services all re-enable interrupts at once, so a service that waits sees the timer and the keyboard.
// An empty vector does nothing (as an IRET stub would).
void Int(uint8_t vector, Regs& regs);
inline void Int(uint8_t vector) {
  Regs r;
  Int(vector, r);
}

// Code that the program reaches by a far call (driver entry points, the mouse event handler):
// MakeFarEntry gives a callable a far address of its own in the ROM area; CallFar calls it.
FarPtr MakeFarEntry(IntHandler handler);
void CallFar(FarPtr entry, Regs& regs);
void ClearFarEntries();

// The CPU's interrupt flag (CLI/STI). Hardware interrupts are delivered only while it is set.
void Cli();
void Sti();
bool InterruptsEnabled();

namespace detail {
extern int interrupt_depth;
}
// Depth of nested hardware-interrupt handlers now running (0 in the main program). Every status poll
// asks, so it stays inline.
inline int InterruptDepth() { return detail::interrupt_depth; }

namespace detail {
// Used by the interrupt controller to deliver a hardware interrupt.
void DeliverHardware(uint8_t vector);
void ResetCpu();
}  // namespace detail

}  // namespace pc
