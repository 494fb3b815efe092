// The mouse and its driver. The host's motion and buttons arrive as packets on IRQ 12, as a PS/2 mouse's
// do; the driver's interrupt handler keeps the position in its virtual screen and calls the program's
// event handler. INT 33h is the program's side.
#include "pc/firmware/mouse/mouse.h"

#include <algorithm>
#include <deque>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/core/pic.h"
#include "pc/core/ports.h"

namespace pc::mouse {
namespace {

constexpr int kIrq = 12;
constexpr uint8_t kIrqVector = 0x74;  // slave PIC base 70h + 4
constexpr uint16_t kBdaVideoMode = 0x49;

// Event bits, the same in the event mask and in AX of the event handler.
constexpr uint16_t kEventMoved = 0x01;
constexpr uint16_t kEventLeftDown = 0x02, kEventLeftUp = 0x04;
constexpr uint16_t kEventRightDown = 0x08, kEventRightUp = 0x10;

constexpr int kDefaultRatioX = 8, kDefaultRatioY = 16;  // mickeys per 8 pixels
constexpr size_t kPendingLimit = 256;

struct Packet {
  bool absolute = false;
  int dx = 0, dy = 0;  // mickeys, or the position itself when absolute
  uint16_t buttons = 0;
};

struct ButtonRecord {
  uint16_t presses = 0, releases = 0;
  int press_x = 0, press_y = 0, release_x = 0, release_y = 0;
};

struct DriverState {
  bool present = false;
  int x = 320, y = 100;
  int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
  int ratio_x = kDefaultRatioX, ratio_y = kDefaultRatioY;
  int rest_x = 0, rest_y = 0;             // motion not yet a whole pixel, in mickeys * 8
  uint16_t mickeys_x = 0, mickeys_y = 0;  // running counts, handed to the event handler in SI/DI
  int16_t motion_x = 0, motion_y = 0;     // since the last function 0Bh
  uint16_t buttons = 0;
  int visibility = -1;  // the cursor shows at 0
  uint16_t event_mask = 0;
  FarPtr handler;
  ButtonRecord record[2];
  uint16_t host_buttons = 0;  // the buttons as the mouse itself last reported them
  std::deque<Packet> pending;
} driver;

bool TextMode() {
  uint8_t mode = Peek8(kBiosDataSeg, kBdaVideoMode);
  return mode <= 3 || mode == 7;
}

// Text mode reports whole cells, mode 13h whole pixels of its 320 columns.
int ReportX() { return TextMode() ? driver.x & ~7 : driver.x & ~1; }
int ReportY() { return TextMode() ? driver.y & ~7 : driver.y; }

void Clamp() {
  driver.x = std::clamp(driver.x, driver.min_x, driver.max_x);
  driver.y = std::clamp(driver.y, driver.min_y, driver.max_y);
}

void ResetDriver() {
  FarPtr none;
  uint8_t mode = Peek8(kBiosDataSeg, kBdaVideoMode);
  int height = (mode == 0x11 || mode == 0x12) ? 480 : 200;
  driver.min_x = 0;
  driver.max_x = 639;
  driver.min_y = 0;
  driver.max_y = height - 1;
  driver.x = 320;
  driver.y = height / 2;
  driver.ratio_x = kDefaultRatioX;
  driver.ratio_y = kDefaultRatioY;
  driver.rest_x = driver.rest_y = 0;
  driver.mickeys_x = driver.mickeys_y = 0;
  driver.motion_x = driver.motion_y = 0;
  driver.buttons = driver.host_buttons;
  driver.visibility = -1;
  driver.event_mask = 0;
  driver.handler = none;
  driver.record[0] = driver.record[1] = {};
}

void UnmaskIrq() {
  Out8(0xA1, uint8_t(In8(0xA1) & ~(1 << (kIrq - 8))));
  Out8(0x21, uint8_t(In8(0x21) & ~(1 << 2)));
}

// Whole pixels out of mickeys, keeping the remainder so slow motion is not lost.
int Pixels(int mickeys, int ratio, int& rest) {
  rest += mickeys * 8;
  int pixels = rest / ratio;
  rest -= pixels * ratio;
  return pixels;
}

uint16_t ApplyPacket(const Packet& p) {
  uint16_t events = 0;
  int old_x = driver.x, old_y = driver.y;
  if (p.absolute) {
    driver.x = p.dx;
    driver.y = p.dy;
    driver.rest_x = driver.rest_y = 0;
    Clamp();
  } else if (p.dx != 0 || p.dy != 0) {
    driver.mickeys_x = uint16_t(driver.mickeys_x + p.dx);
    driver.mickeys_y = uint16_t(driver.mickeys_y + p.dy);
    driver.motion_x = int16_t(driver.motion_x + p.dx);
    driver.motion_y = int16_t(driver.motion_y + p.dy);
    driver.x += Pixels(p.dx, driver.ratio_x, driver.rest_x);
    driver.y += Pixels(p.dy, driver.ratio_y, driver.rest_y);
    Clamp();
    events |= kEventMoved;  // the mickeys count as motion even against the edge
  }
  if (driver.x != old_x || driver.y != old_y) events |= kEventMoved;
  static constexpr uint16_t kDown[2] = {kEventLeftDown, kEventRightDown};
  static constexpr uint16_t kUp[2] = {kEventLeftUp, kEventRightUp};
  for (int b = 0; b < 2; ++b) {
    uint16_t bit = uint16_t(1 << b);
    bool was = driver.buttons & bit, now = p.buttons & bit;
    if (was == now) continue;
    ButtonRecord& r = driver.record[b];
    if (now) {
      events |= kDown[b];
      ++r.presses;
      r.press_x = ReportX();
      r.press_y = ReportY();
    } else {
      events |= kUp[b];
      ++r.releases;
      r.release_x = ReportX();
      r.release_y = ReportY();
    }
  }
  driver.buttons = p.buttons;
  return events;
}

void MouseInterrupt(Regs&) {
  while (!driver.pending.empty()) {
    Packet p = driver.pending.front();
    driver.pending.pop_front();
    uint16_t events = ApplyPacket(p);
    uint16_t matched = events & driver.event_mask;
    if (matched && !driver.handler.IsNull()) {
      Regs r;
      r.ax = matched;
      r.bx = driver.buttons;
      r.cx = uint16_t(ReportX());
      r.dx = uint16_t(ReportY());
      r.si = driver.mickeys_x;
      r.di = driver.mickeys_y;
      CallFar(driver.handler, r);
    }
  }
  Out8(0xA0, 0x20);
  Out8(0x20, 0x20);
}

void Queue(const Packet& p) {
  if (!driver.present) return;
  if (driver.pending.size() >= kPendingLimit) {
    // Nobody has taken the packets for a long while: fold motion into the newest one, keep the buttons.
    Packet& last = driver.pending.back();
    if (!p.absolute && !last.absolute && last.buttons == p.buttons) {
      last.dx += p.dx;
      last.dy += p.dy;
      return;
    }
    if (!p.absolute) return;
    driver.pending.pop_front();
  }
  driver.pending.push_back(p);
  pic::Raise(kIrq);
}

void ButtonInfo(Regs& r, bool presses) {
  int b = r.bx;
  r.ax = driver.buttons;
  if (b < 0 || b > 1) {
    r.bx = r.cx = r.dx = 0;
    return;
  }
  ButtonRecord& rec = driver.record[b];
  r.bx = presses ? rec.presses : rec.releases;
  r.cx = uint16_t(presses ? rec.press_x : rec.release_x);
  r.dx = uint16_t(presses ? rec.press_y : rec.release_y);
  (presses ? rec.presses : rec.releases) = 0;
}

void Int33(Regs& r) {
  if (!driver.present) {
    if (r.ax == 0x0000) r.bx = 0;
    return;
  }
  switch (r.ax) {
    case 0x00:
      ResetDriver();
      UnmaskIrq();
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    case 0x21:
      ResetDriver();
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    case 0x01:
      if (driver.visibility < 0) ++driver.visibility;
      break;
    case 0x02: --driver.visibility; break;
    case 0x03:
      r.bx = driver.buttons;
      r.cx = uint16_t(ReportX());
      r.dx = uint16_t(ReportY());
      break;
    case 0x04:
      driver.x = int16_t(r.cx);
      driver.y = int16_t(r.dx);
      driver.rest_x = driver.rest_y = 0;
      Clamp();
      break;
    case 0x05: ButtonInfo(r, true); break;
    case 0x06: ButtonInfo(r, false); break;
    case 0x07:
    case 0x08: {
      int a = int16_t(r.cx), b = int16_t(r.dx);
      int lo = std::min(a, b), hi = std::max(a, b);
      (r.ax == 0x07 ? driver.min_x : driver.min_y) = lo;
      (r.ax == 0x07 ? driver.max_x : driver.max_y) = hi;
      Clamp();
      break;
    }
    case 0x0B:
      r.cx = uint16_t(driver.motion_x);
      r.dx = uint16_t(driver.motion_y);
      driver.motion_x = driver.motion_y = 0;
      break;
    case 0x0C:
      driver.event_mask = r.cx;
      driver.handler = FarPtr{r.dx, r.es};
      break;
    case 0x0F:
      if (r.cx > 0) driver.ratio_x = r.cx;
      if (r.dx > 0) driver.ratio_y = r.dx;
      break;
    case 0x14: {
      uint16_t mask = driver.event_mask;
      FarPtr old = driver.handler;
      driver.event_mask = r.cx;
      driver.handler = FarPtr{r.dx, r.es};
      r.cx = mask;
      r.dx = old.off;
      r.es = old.seg;
      break;
    }
    default: break;
  }
}
}  // namespace

void Init() {
  driver = DriverState{};
  driver.present = Config().mouse;
  SetVector(0x33, Int33);
  if (!driver.present) return;
  ResetDriver();
  SetVector(kIrqVector, MouseInterrupt);
  // The driver was loaded at boot: the mouse's interrupt line is open before the program resets it.
  UnmaskIrq();
}

void Shutdown() { driver.pending.clear(); }

void Move(int dx_mickeys, int dy_mickeys) {
  if (dx_mickeys == 0 && dy_mickeys == 0) return;
  Queue({false, dx_mickeys, dy_mickeys, driver.host_buttons});
}

void MoveTo(int x, int y) { Queue({true, x, y, driver.host_buttons}); }

void Press(Button button) {
  driver.host_buttons |= uint16_t(1 << int(button));
  Queue({false, 0, 0, driver.host_buttons});
}

void Release(Button button) {
  driver.host_buttons &= uint16_t(~(1 << int(button)));
  Queue({false, 0, 0, driver.host_buttons});
}

CursorState Cursor() {
  CursorState c;
  c.visible = driver.present && driver.visibility >= 0;
  c.x = ReportX();
  c.y = ReportY();
  return c;
}

}  // namespace pc::mouse
