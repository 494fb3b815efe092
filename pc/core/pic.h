// The two 8259 interrupt controllers: master at 20h/21h (IRQ 0-7 → INT 08h-0Fh), slave at A0h/A1h
// (IRQ 8-15 → INT 70h-77h) cascaded on IRQ 2. Edge-triggered, fully nested, non-specific EOI.
#pragma once
#include <cstdint>

namespace pc::pic {

void Init();
void Shutdown();

void Raise(int irq);  // a device's interrupt request line went active
// Delivers every pending, unmasked request whose priority is above everything in service,
// if the CPU's interrupt flag is set. Called at time-passing points, STI and EOI.
void Service();
namespace detail {
extern bool any_request;  // some line has a request pending, deliverable or not
}

uint16_t InService();  // bit n: IRQ n in service (for tests)
uint16_t Requested();  // bit n: IRQ n pending

}  // namespace pc::pic
