// INT 09h: scan codes from the keyboard controller into the shift state and the keyboard buffer;
// INT 16h: the program's side of that buffer.
#include <optional>

#include "pc/firmware/bios/bios.h"
#include "pc/core/clock.h"
#include "pc/core/interrupts.h"
#include "pc/chips/keyboard/keyboard.h"
#include "pc/core/memory.h"
#include "pc/core/ports.h"

namespace pc::bios::detail {
namespace {

// Shift flags (0040:0017).
constexpr uint8_t kRShift = 0x01, kLShift = 0x02, kCtrl = 0x04, kAlt = 0x08;
constexpr uint8_t kScrollOn = 0x10, kNumOn = 0x20, kCapsOn = 0x40, kInsertOn = 0x80;
// Keys down (0040:0018).
constexpr uint8_t kLCtrlDown = 0x01, kLAltDown = 0x02, kSysReqDown = 0x04;
constexpr uint8_t kScrollDown = 0x10, kNumDown = 0x20, kCapsDown = 0x40, kInsertDown = 0x80;
// Keyboard flags 3 (0040:0096).
constexpr uint8_t kLastE1 = 0x01, kLastE0 = 0x02, kRCtrlDown = 0x04, kRAltDown = 0x08;

// What a key stores as (scan << 8 | ASCII) without modifiers, with Shift, with Ctrl and with Alt;
// 0 stores nothing.
struct Translation {
  uint8_t code;
  uint16_t plain, shift, ctrl, alt;
};
// clang-format off
constexpr Translation kMainKeys[] = {
    {0x01, 0x011B, 0x011B, 0x011B, 0x0100}, {0x02, 0x0231, 0x0221, 0x0000, 0x7800},
    {0x03, 0x0332, 0x0340, 0x0300, 0x7900}, {0x04, 0x0433, 0x0423, 0x0000, 0x7A00},
    {0x05, 0x0534, 0x0524, 0x0000, 0x7B00}, {0x06, 0x0635, 0x0625, 0x0000, 0x7C00},
    {0x07, 0x0736, 0x075E, 0x071E, 0x7D00}, {0x08, 0x0837, 0x0826, 0x0000, 0x7E00},
    {0x09, 0x0938, 0x092A, 0x0000, 0x7F00}, {0x0A, 0x0A39, 0x0A28, 0x0000, 0x8000},
    {0x0B, 0x0B30, 0x0B29, 0x0000, 0x8100}, {0x0C, 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {0x0D, 0x0D3D, 0x0D2B, 0x0000, 0x8300}, {0x0E, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {0x0F, 0x0F09, 0x0F00, 0x9400, 0xA500}, {0x10, 0x1071, 0x1051, 0x1011, 0x1000},
    {0x11, 0x1177, 0x1157, 0x1117, 0x1100}, {0x12, 0x1265, 0x1245, 0x1205, 0x1200},
    {0x13, 0x1372, 0x1352, 0x1312, 0x1300}, {0x14, 0x1474, 0x1454, 0x1414, 0x1400},
    {0x15, 0x1579, 0x1559, 0x1519, 0x1500}, {0x16, 0x1675, 0x1655, 0x1615, 0x1600},
    {0x17, 0x1769, 0x1749, 0x1709, 0x1700}, {0x18, 0x186F, 0x184F, 0x180F, 0x1800},
    {0x19, 0x1970, 0x1950, 0x1910, 0x1900}, {0x1A, 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {0x1B, 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00}, {0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {0x1E, 0x1E61, 0x1E41, 0x1E01, 0x1E00}, {0x1F, 0x1F73, 0x1F53, 0x1F13, 0x1F00},
    {0x20, 0x2064, 0x2044, 0x2004, 0x2000}, {0x21, 0x2166, 0x2146, 0x2106, 0x2100},
    {0x22, 0x2267, 0x2247, 0x2207, 0x2200}, {0x23, 0x2368, 0x2348, 0x2308, 0x2300},
    {0x24, 0x246A, 0x244A, 0x240A, 0x2400}, {0x25, 0x256B, 0x254B, 0x250B, 0x2500},
    {0x26, 0x266C, 0x264C, 0x260C, 0x2600}, {0x27, 0x273B, 0x273A, 0x0000, 0x2700},
    {0x28, 0x2827, 0x2822, 0x0000, 0x2800}, {0x29, 0x2960, 0x297E, 0x0000, 0x2900},
    {0x2B, 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00}, {0x2C, 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    {0x2D, 0x2D78, 0x2D58, 0x2D18, 0x2D00}, {0x2E, 0x2E63, 0x2E43, 0x2E03, 0x2E00},
    {0x2F, 0x2F76, 0x2F56, 0x2F16, 0x2F00}, {0x30, 0x3062, 0x3042, 0x3002, 0x3000},
    {0x31, 0x316E, 0x314E, 0x310E, 0x3100}, {0x32, 0x326D, 0x324D, 0x320D, 0x3200},
    {0x33, 0x332C, 0x333C, 0x0000, 0x3300}, {0x34, 0x342E, 0x343E, 0x0000, 0x3400},
    {0x35, 0x352F, 0x353F, 0x0000, 0x3500}, {0x37, 0x372A, 0x372A, 0x9600, 0x3700},
    {0x39, 0x3920, 0x3920, 0x3920, 0x3920}, {0x3B, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {0x3C, 0x3C00, 0x5500, 0x5F00, 0x6900}, {0x3D, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3E, 0x3E00, 0x5700, 0x6100, 0x6B00}, {0x3F, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {0x40, 0x4000, 0x5900, 0x6300, 0x6D00}, {0x41, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x42, 0x4200, 0x5B00, 0x6500, 0x6F00}, {0x43, 0x4300, 0x5C00, 0x6600, 0x7000},
    {0x44, 0x4400, 0x5D00, 0x6700, 0x7100}, {0x57, 0x8500, 0x8700, 0x8900, 0x8B00},
    {0x58, 0x8600, 0x8800, 0x8A00, 0x8C00}, {0x56, 0x565C, 0x567C, 0x0000, 0x0000},
    // The keypad: the Shift column is what Num Lock gives; with Alt the digit keys type a character code.
    {0x47, 0x4700, 0x4737, 0x7700, 0x0000}, {0x48, 0x4800, 0x4838, 0x8D00, 0x0000},
    {0x49, 0x4900, 0x4939, 0x8400, 0x0000}, {0x4A, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {0x4B, 0x4B00, 0x4B34, 0x7300, 0x0000}, {0x4C, 0x0000, 0x4C35, 0x8F00, 0x0000},
    {0x4D, 0x4D00, 0x4D36, 0x7400, 0x0000}, {0x4E, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {0x4F, 0x4F00, 0x4F31, 0x7500, 0x0000}, {0x50, 0x5000, 0x5032, 0x9100, 0x0000},
    {0x51, 0x5100, 0x5133, 0x7600, 0x0000}, {0x52, 0x5200, 0x5230, 0x9200, 0x0000},
    {0x53, 0x5300, 0x532E, 0x9300, 0x0000},
};
// clang-format on
// The grey keys behind E0: E0h in the ASCII byte tells them from their keypad twins.
// clang-format off
constexpr Translation kGreyKeys[] = {
    {0x1C, 0xE00D, 0xE00D, 0xE00A, 0xA600}, {0x35, 0xE02F, 0xE02F, 0x9500, 0xA400},
    {0x47, 0x47E0, 0x47E0, 0x77E0, 0x9700}, {0x48, 0x48E0, 0x48E0, 0x8DE0, 0x9800},
    {0x49, 0x49E0, 0x49E0, 0x84E0, 0x9900}, {0x4B, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00},
    {0x4D, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00}, {0x4F, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00},
    {0x50, 0x50E0, 0x50E0, 0x91E0, 0xA000}, {0x51, 0x51E0, 0x51E0, 0x76E0, 0xA100},
    {0x52, 0x52E0, 0x52E0, 0x92E0, 0xA200}, {0x53, 0x53E0, 0x53E0, 0x93E0, 0xA300},
};
// clang-format on

// Digit of each keypad key for Alt+keypad character entry; -1 for keys that are not digits.
int KeypadDigit(uint8_t code) {
  switch (code) {
    case 0x47: return 7;
    case 0x48: return 8;
    case 0x49: return 9;
    case 0x4B: return 4;
    case 0x4C: return 5;
    case 0x4D: return 6;
    case 0x4F: return 1;
    case 0x50: return 2;
    case 0x51: return 3;
    case 0x52: return 0;
    default: return -1;
  }
}
bool IsLetter(uint8_t code) {
  return (code >= 0x10 && code <= 0x19) || (code >= 0x1E && code <= 0x26) || (code >= 0x2C && code <= 0x32);
}
bool IsKeypadCursor(uint8_t code) { return code >= 0x47 && code <= 0x53 && code != 0x4A && code != 0x4E; }

const Translation* Find(const Translation* table, size_t count, uint8_t code) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].code == code) return &table[i];
  return nullptr;
}

uint8_t Get(uint16_t off) { return Peek8(kBiosDataSeg, off); }
void Set(uint16_t off, uint8_t v) { Poke8(kBiosDataSeg, off, v); }
void SetBits(uint16_t off, uint8_t bits, bool on) { Set(off, uint8_t(on ? Get(off) | bits : Get(off) & ~bits)); }

// The ring buffer's bounds, kept sane even if a program has scribbled over them.
struct Ring {
  uint16_t start, end;
};
Ring Bounds() {
  uint16_t start = Peek16(kBiosDataSeg, bda::kBufferStart), end = Peek16(kBiosDataSeg, bda::kBufferEnd);
  if (start >= end || end - start < 4 || end > 0x200 || (start & 1) || (end & 1))
    return {bda::kBufferRing, bda::kBufferRing + 32};
  return {start, end};
}
uint16_t Next(uint16_t ptr, Ring ring) {
  ptr = uint16_t(ptr + 2);
  return ptr >= ring.end ? ring.start : ptr;
}
bool BufferEmpty() { return Peek16(kBiosDataSeg, bda::kBufferHead) == Peek16(kBiosDataSeg, bda::kBufferTail); }

// A full buffer drops the key (the real BIOS beeps; we have no speaker to beep with).
bool Store(uint16_t key) {
  Ring ring = Bounds();
  uint16_t tail = Peek16(kBiosDataSeg, bda::kBufferTail);
  uint16_t next = Next(tail, ring);
  if (next == Peek16(kBiosDataSeg, bda::kBufferHead)) return false;
  Poke16(kBiosDataSeg, tail, key);
  Poke16(kBiosDataSeg, bda::kBufferTail, next);
  return true;
}

uint16_t PeekKey() { return Peek16(kBiosDataSeg, Peek16(kBiosDataSeg, bda::kBufferHead)); }
uint16_t TakeKey() {
  uint16_t head = Peek16(kBiosDataSeg, bda::kBufferHead);
  uint16_t key = Peek16(kBiosDataSeg, head);
  Poke16(kBiosDataSeg, bda::kBufferHead, Next(head, Bounds()));
  return key;
}

// The original functions 00h/01h know nothing of the grey keys: they see their keypad twins.
uint16_t ForOldFunctions(uint16_t key) {
  uint8_t ascii = uint8_t(key), scan = uint8_t(key >> 8);
  if (scan == 0xE0) scan = ascii == 0x2F ? 0x35 : 0x1C;
  else if (ascii == 0xE0 && scan != 0) ascii = 0;
  return uint16_t(scan << 8 | ascii);
}

void UpdateCombinedFlags() {
  uint8_t down2 = Get(bda::kShiftFlags2), down3 = Get(bda::kKeyboardFlags3);
  SetBits(bda::kShiftFlags, kCtrl, (down2 & kLCtrlDown) || (down3 & kRCtrlDown));
  SetBits(bda::kShiftFlags, kAlt, (down2 & kLAltDown) || (down3 & kRAltDown));
}

void CtrlBreak() {
  Poke16(kBiosDataSeg, bda::kBufferHead, Peek16(kBiosDataSeg, bda::kBufferTail));
  SetBits(bda::kBreakFlag, 0x80, true);
  Regs r;
  Int(0x1B, r);
  Store(0x0000);
}

// A toggle key flips its state on the first make code only, not on the keyboard's repeats.
void Toggle(uint8_t make_bit, uint8_t state_bit, bool release) {
  if (release) {
    SetBits(bda::kShiftFlags2, make_bit, false);
  } else if (!(Get(bda::kShiftFlags2) & make_bit)) {
    SetBits(bda::kShiftFlags2, make_bit, true);
    Set(bda::kShiftFlags, uint8_t(Get(bda::kShiftFlags) ^ state_bit));
  }
}

void StoreTranslated(uint8_t code, bool grey, std::optional<uint8_t> typed) {
  uint8_t flags = Get(bda::kShiftFlags);
  bool shift = flags & (kLShift | kRShift), ctrl = flags & kCtrl, alt = flags & kAlt;
  bool altgr = Get(bda::kKeyboardFlags3) & kRAltDown;
  // The host's layout knows better than our US tables which character this press made; but the keypad
  // follows our own Num Lock, not the host's, so its arrows stay arrows.
  bool keypad = code == 0x37 || (code >= 0x47 && code <= 0x53);
  if (typed && *typed != 0 && !grey && !keypad && (!(ctrl || alt) || altgr)) {
    Store(*typed == 0xE0 ? 0x00E0 : uint16_t(code << 8 | *typed));
    return;
  }
  const Translation* t =
      grey ? Find(kGreyKeys, std::size(kGreyKeys), code) : Find(kMainKeys, std::size(kMainKeys), code);
  if (!t) return;
  uint16_t key;
  if (alt) {
    if (!grey && KeypadDigit(code) >= 0) {
      Set(bda::kAltKeypad, uint8_t(Get(bda::kAltKeypad) * 10 + KeypadDigit(code)));
      return;
    }
    key = t->alt;
  } else if (ctrl) {
    key = t->ctrl;
  } else if (!grey && IsLetter(code)) {
    key = shift != bool(flags & kCapsOn) ? t->shift : t->plain;
  } else if (!grey && IsKeypadCursor(code)) {
    key = shift != bool(flags & kNumOn) ? t->shift : t->plain;
  } else {
    key = shift ? t->shift : t->plain;
  }
  if (key != 0) Store(key);
}

void HandleScanCode(uint8_t code, std::optional<uint8_t> typed) {
  uint8_t flags3 = Get(bda::kKeyboardFlags3);
  if (code == 0xE0) {
    Set(bda::kKeyboardFlags3, uint8_t((flags3 & ~kLastE1) | kLastE0));
    return;
  }
  if (code == 0xE1) {
    Set(bda::kKeyboardFlags3, uint8_t((flags3 & ~kLastE0) | kLastE1));
    return;
  }
  bool grey = flags3 & kLastE0;
  bool after_e1 = flags3 & kLastE1;
  Set(bda::kKeyboardFlags3, uint8_t(flags3 & ~(kLastE0 | kLastE1)));
  // Controller replies and error codes, not keys.
  if (code == 0x00 || code == 0xFA || code == 0xFE || code == 0xFF) return;
  uint8_t make = code & 0x7F;
  bool release = code & 0x80;
  if (after_e1) {
    // Pause: E1 1D 45 E1 9D C5. The Ctrl byte stays behind an E1 so the next byte is skipped too. The
    // machine is not held: the program runs on and watches for Pause itself.
    if (make == 0x1D) SetBits(bda::kKeyboardFlags3, kLastE1, true);
    return;
  }
  if (grey && (make == 0x2A || make == 0x36)) return;  // the fake shifts around grey keys and PrtSc
  switch (make) {
    case 0x2A: SetBits(bda::kShiftFlags, kLShift, !release); return;
    case 0x36: SetBits(bda::kShiftFlags, kRShift, !release); return;
    case 0x1D:
      if (grey) SetBits(bda::kKeyboardFlags3, kRCtrlDown, !release);
      else SetBits(bda::kShiftFlags2, kLCtrlDown, !release);
      UpdateCombinedFlags();
      return;
    case 0x38:
      if (grey) SetBits(bda::kKeyboardFlags3, kRAltDown, !release);
      else SetBits(bda::kShiftFlags2, kLAltDown, !release);
      UpdateCombinedFlags();
      if (release && !(Get(bda::kShiftFlags) & kAlt) && Get(bda::kAltKeypad) != 0) {
        Store(Get(bda::kAltKeypad));
        Set(bda::kAltKeypad, 0);
      }
      return;
    case 0x3A: Toggle(kCapsDown, kCapsOn, release); return;
    case 0x45: Toggle(kNumDown, kNumOn, release); return;
    case 0x46:
      if (Get(bda::kShiftFlags) & kCtrl) {
        if (!release) CtrlBreak();
        return;
      }
      if (!grey) Toggle(kScrollDown, kScrollOn, release);
      return;
    case 0x54: SetBits(bda::kShiftFlags2, kSysReqDown, !release); return;
    default: break;
  }
  if (release) {
    if (make == 0x52) SetBits(bda::kShiftFlags2, kInsertDown, false);
    return;
  }
  uint8_t flags = Get(bda::kShiftFlags);
  if (grey && make == 0x37) return;                               // Print Screen: no printer dump here
  if (make == 0x53 && (flags & kCtrl) && (flags & kAlt)) return;  // no reboot from the keyboard
  if (make == 0x52 && !(flags & kAlt) && !(flags & kCtrl)) {
    bool digit = !grey && (bool(flags & (kLShift | kRShift)) != bool(flags & kNumOn));
    if (!digit) Toggle(kInsertDown, kInsertOn, false);
  }
  StoreTranslated(make, grey, typed);
}

void Int09(Regs&) {
  uint8_t code = In8(0x60);
  HandleScanCode(code, keyboard::TypedForCurrentByte());
  Out8(0x20, 0x20);
}

void Int16(Regs& r) {
  switch (r.ah) {
    case 0x00:
    case 0x10: {
      // The BIOS waits with interrupts on, and the caller's flag comes back with its IRET.
      bool was_enabled = InterruptsEnabled();
      Sti();
      while (BufferEmpty()) Spin();
      if (!was_enabled) Cli();
      uint16_t key = TakeKey();
      r.ax = r.ah == 0x00 ? ForOldFunctions(key) : key;
      break;
    }
    case 0x01:
    case 0x11:
      r.zf = BufferEmpty();
      if (!r.zf) r.ax = r.ah == 0x01 ? ForOldFunctions(PeekKey()) : PeekKey();
      break;
    case 0x02: r.al = Get(bda::kShiftFlags); break;
    case 0x12: {
      uint8_t down2 = Get(bda::kShiftFlags2), down3 = Get(bda::kKeyboardFlags3);
      r.al = Get(bda::kShiftFlags);
      r.ah = uint8_t((down2 & 0x73) | (down3 & (kRCtrlDown | kRAltDown)) | ((down2 & kSysReqDown) << 5));
      break;
    }
    case 0x05: r.al = Store(r.cx) ? 0 : 1; break;
    default: break;  // typematic rate and the rest: accepted, nothing to do
  }
}
}  // namespace

void InstallKeyboardServices() {
  SetVector(0x09, Int09);
  SetVector(0x16, Int16);
}

}  // namespace pc::bios::detail
