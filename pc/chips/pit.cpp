/*
 * Runs the timer without counting ticks: one scheduled event marks the end of a period, raises IRQ
 * 0 and schedules the next. The count is worked out from the clock whenever it is read or latched.
 * Completed writes to port 40h begin a new period at once, and all the functions share one channel
 * record.
 */
#include "pc/chips/pit.h"

#include "pc/core/pic.h"
#include "pc/core/ports.h"

namespace pc::pit {
namespace {
struct Channel0 {
  uint32_t divisor = 65536;
  uint16_t reload = 0;
  bool low_byte_next = true;  // access mode 3: low byte, then high byte
  uint8_t access = 3;
  uint16_t latch = 0;
  bool latched = false;
  bool read_low_next = true;
  Ticks period_start = 0;
  EventId event = 0;
} ch;

void Arm();

void Fire() {
  ch.event = 0;
  ch.period_start = Now();
  Arm();
  pic::Raise(0);
}

void Arm() { ch.event = Schedule(ch.period_start + ch.divisor, Fire); }

void Restart() {
  ch.divisor = ch.reload == 0 ? 65536 : ch.reload;
  // Without this the old period's event would still fire beside the new one.
  Cancel(ch.event);
  ch.period_start = Now();
  Arm();
}

uint16_t CurrentCount() {
  Ticks elapsed = Now() - ch.period_start;
  // Runs from the divisor down to 1: with divisor 1000, 250 ticks in, it gives 750. A full 65536
  // wraps to 0 in 16 bits.
  return uint16_t(ch.divisor - (elapsed % ch.divisor));
}

void WriteControl(uint16_t, uint8_t value) {
  if ((value >> 6) != 0) return;  // channels 1, 2 and read-back are not modelled
  uint8_t access = (value >> 4) & 3;
  if (access == 0) {  // counter latch
    ch.latch = CurrentCount();
    ch.latched = true;
    ch.read_low_next = true;
    return;
  }
  ch.access = access;
  ch.low_byte_next = true;
}

void WriteCounter(uint16_t, uint8_t value) {
  switch (ch.access) {
    case 1:
      ch.reload = value;
      Restart();
      break;
    case 2:
      ch.reload = uint16_t(value << 8);
      Restart();
      break;
    default:
      if (ch.low_byte_next) {
        ch.reload = (ch.reload & 0xFF00) | value;
        // The period under way keeps its old divisor until the high byte arrives.
        ch.low_byte_next = false;
      } else {
        ch.reload = uint16_t((ch.reload & 0x00FF) | (value << 8));
        ch.low_byte_next = true;
        Restart();
      }
  }
}

uint8_t ReadCounter(uint16_t) {
  uint16_t value = ch.latched ? ch.latch : CurrentCount();
  uint8_t out;
  if (ch.read_low_next) {
    out = uint8_t(value);
    ch.read_low_next = false;
  } else {
    out = uint8_t(value >> 8);
    ch.read_low_next = true;
    // The latch holds until its high byte is read, so both halves come from one moment.
    ch.latched = false;
  }
  return out;
}
}  // namespace

void Init() {
  ch = {};
  RegisterPorts(0x40, 0x40, ReadCounter, WriteCounter);
  RegisterPorts(0x43, 0x43, nullptr, WriteControl);
  ch.period_start = Now();
  Arm();
}

void Shutdown() {
  Cancel(ch.event);
  UnregisterPorts(0x40, 0x40);
  UnregisterPorts(0x43, 0x43);
}

uint32_t Divisor() { return ch.divisor; }
Ticks NextIrqTime() { return ch.period_start + ch.divisor; }

}  // namespace pc::pit
