// The data area at boot, the timer tick (INT 08h, INT 1Ch), the clock services (INT 1Ah) and the two
// small equipment services (INT 11h, INT 12h). The video part of the data area is the video BIOS's.
#include "pc/firmware/bios/bios.h"

#include "pc/core/clock.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/core/ports.h"

namespace pc::bios {
namespace {

// Equipment word (INT 11h).
constexpr uint16_t kEquipFloppy = 0x0001;
constexpr uint16_t kEquipCoprocessor = 0x0002;
constexpr uint16_t kEquipPointingDevice = 0x0004;
constexpr uint16_t kEquipVideoColour80 = 0x0020;  // bits 4-5 = 10b
constexpr uint16_t kEquipVideoMono80 = 0x0030;    // bits 4-5 = 11b
constexpr uint16_t kEquipOneSerial = 0x0200;      // bits 9-11 = 1
constexpr uint16_t kEquipOnePrinter = 0x4000;     // bits 14-15 = 1

constexpr uint8_t kFlags3Keyboard101 = 0x10;

uint16_t EquipmentWord() {
  const MachineConfig& c = Config();
  uint16_t word = kEquipFloppy | kEquipOneSerial | kEquipOnePrinter;
  if (c.cpu == CpuClass::k486) word |= kEquipCoprocessor;
  if (c.mouse) word |= kEquipPointingDevice;
  word |= c.video == Adapter::kVgaMono ? kEquipVideoMono80 : kEquipVideoColour80;
  return word;
}

int64_t SecondsOfDay(const DateTime& t) { return t.hour * 3600 + t.minute * 60 + t.second; }

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// The real-time clock: the start date and time plus the virtual time since boot.
DateTime ClockNow() {
  DateTime t = Info().start;
  int64_t total = SecondsOfDay(t) + int64_t(Now() / kPitHz);
  int64_t days = total / 86400;
  int64_t secs = total % 86400;
  t.hour = int(secs / 3600);
  t.minute = int(secs / 60 % 60);
  t.second = int(secs % 60);
  for (; days > 0; --days) {
    if (++t.day > DaysInMonth(t.year, t.month)) {
      t.day = 1;
      if (++t.month > 12) {
        t.month = 1;
        ++t.year;
      }
    }
  }
  return t;
}

uint8_t Bcd(int value) { return uint8_t((value / 10 % 10) << 4 | value % 10); }

void Int08(Regs&) {
  uint32_t ticks = Peek32(kBiosDataSeg, bda::kTickCount) + 1;
  if (ticks >= kTicksPerDay) {
    ticks = 0;
    Poke8(kBiosDataSeg, bda::kMidnight, 1);
  }
  Poke32(kBiosDataSeg, bda::kTickCount, ticks);
  Regs user;
  Int(0x1C, user);
  Out8(0x20, 0x20);
}

void Int1A(Regs& r) {
  r.cf = false;
  switch (r.ah) {
    case 0x00: {
      uint32_t ticks = Peek32(kBiosDataSeg, bda::kTickCount);
      r.cx = uint16_t(ticks >> 16);
      r.dx = uint16_t(ticks);
      r.al = Peek8(kBiosDataSeg, bda::kMidnight);
      Poke8(kBiosDataSeg, bda::kMidnight, 0);
      break;
    }
    case 0x01: {
      uint32_t ticks = uint32_t(r.cx) << 16 | r.dx;
      Poke32(kBiosDataSeg, bda::kTickCount, ticks % kTicksPerDay);
      Poke8(kBiosDataSeg, bda::kMidnight, 0);
      break;
    }
    case 0x02: {
      DateTime t = ClockNow();
      r.ch = Bcd(t.hour);
      r.cl = Bcd(t.minute);
      r.dh = Bcd(t.second);
      r.dl = 0;
      break;
    }
    case 0x04: {
      DateTime t = ClockNow();
      r.ch = Bcd(t.year / 100);
      r.cl = Bcd(t.year % 100);
      r.dh = Bcd(t.month);
      r.dl = Bcd(t.day);
      break;
    }
    default:
      // Setting the real-time clock or its alarm is not something a reader's machine lets us do.
      r.cf = true;
      break;
  }
}

void InitDataArea() {
  const MachineConfig& c = Config();
  Poke16(kBiosDataSeg, bda::kEquipment, EquipmentWord());
  Poke16(kBiosDataSeg, bda::kMemoryKb, uint16_t(c.dosmem_kb));
  Poke8(kBiosDataSeg, bda::kShiftFlags, 0);
  Poke8(kBiosDataSeg, bda::kShiftFlags2, 0);
  Poke8(kBiosDataSeg, bda::kAltKeypad, 0);
  Poke16(kBiosDataSeg, bda::kBufferHead, bda::kBufferRing);
  Poke16(kBiosDataSeg, bda::kBufferTail, bda::kBufferRing);
  Poke16(kBiosDataSeg, bda::kBufferStart, bda::kBufferRing);
  Poke16(kBiosDataSeg, bda::kBufferEnd, bda::kBufferRing + 32);
  Poke8(kBiosDataSeg, bda::kKeyboardFlags3, kFlags3Keyboard101);
  Poke8(kBiosDataSeg, bda::kLedFlags, 0);
  uint64_t ticks = uint64_t(SecondsOfDay(Info().start)) * kPitHz / 65536;
  Poke32(kBiosDataSeg, bda::kTickCount, uint32_t(ticks));
  Poke8(kBiosDataSeg, bda::kMidnight, 0);
  Poke8(kBiosDataSeg, bda::kBreakFlag, 0);
}
}  // namespace

void Init() {
  InitDataArea();
  SetVector(0x08, Int08);
  SetVector(0x1A, Int1A);
  // IRQ 9: the line an IRQ 2 card drives on the AT bus. Acknowledged at the second controller and handed
  // to whoever hooked INT 0Ah, which acknowledges the first.
  SetVector(0x71, [](Regs&) {
    Out8(0xA0, 0x20);
    Regs r;
    Int(0x0A, r);
  });
  // Hooks the BIOS only calls: present as empty handlers, so a program can save and chain them.
  SetVector(0x1B, [](Regs&) {});
  SetVector(0x1C, [](Regs&) {});
  SetVector(0x11, [](Regs& r) { r.ax = Peek16(kBiosDataSeg, bda::kEquipment); });
  SetVector(0x12, [](Regs& r) { r.ax = Peek16(kBiosDataSeg, bda::kMemoryKb); });
  detail::InstallKeyboardServices();
}

void Shutdown() {}

}  // namespace pc::bios
