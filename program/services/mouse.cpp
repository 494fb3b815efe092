#include "program/services/mouse.h"

#include "pc/core/interrupts.h"
#include "pc/runtime/runtime.h"

bool MousePresent = false;
bool LeftPress = false, RightPress = false;
uint16_t MousePressX = 0, MousePressY = 0;
int16_t MouseMotionY = 0;
bool MouseMoved = false;

namespace {

// INT 33h function 0Ch event mask bits, as the handler receives them in AX.
constexpr uint16_t kEventMoved = 0x01;
constexpr uint16_t kEventLeftDown = 0x02;
constexpr uint16_t kEventLeftUp = 0x04;
constexpr uint16_t kEventRightDown = 0x08;
constexpr uint16_t kEventRightUp = 0x10;
constexpr uint16_t kEventMaskAll = 0x7F;

bool CursorShown = false;
uint16_t LastMickeysY = 0;
pc::rt::ExitProcedure SavedExitProc = nullptr;
pc::FarPtr HandlerEntry;

void MouseCall(uint16_t function, pc::Regs& r) {
  r.ax = function;
  pc::Int(0x33, r);
}

// Runs at interrupt time: only flags and counters are touched.
void MouseEvent(pc::Regs& r) {
  uint16_t events = r.ax;
  if (events & kEventLeftDown) {
    LeftPress = true;
    pc::Regs press;
    press.bx = 0;
    MouseCall(0x05, press);
    MousePressX = press.cx;
    MousePressY = press.dx;
  }
  if (events & kEventLeftUp) LeftPress = false;
  if (events & kEventRightDown) RightPress = true;
  if (events & kEventRightUp) RightPress = false;
  if (events & kEventMoved) {
    MouseMoved = true;
    MouseMotionY = int16_t(MouseMotionY + int16_t(uint16_t(r.di - LastMickeysY)));
  }
  LastMickeysY = r.di;
}

// The software reset also takes the event handler away, so the driver never calls into a program
// that has ended.
void MouseExit() {
  pc::rt::ExitProc = SavedExitProc;
  pc::Regs r;
  MouseCall(0x21, r);
}

}  // namespace

void MouseInit() {
  pc::Regs r;
  MouseCall(0x00, r);
  MousePresent = r.al != 0;
  CursorShown = false;
  if (!MousePresent) return;
  SavedExitProc = pc::rt::ExitProc;
  pc::rt::ExitProc = MouseExit;
  MouseClear();
  if (HandlerEntry.IsNull()) HandlerEntry = pc::MakeFarEntry(MouseEvent);
  pc::Regs mickeys;
  MouseCall(0x0B, mickeys);  // the motion counters start from here
  LastMickeysY = 0;
  pc::Regs install;
  install.cx = kEventMaskAll;
  install.es = HandlerEntry.seg;
  install.dx = HandlerEntry.off;
  MouseCall(0x0C, install);
  // Only the reader's own motion brings the cursor up when mouse support is off; a cursor raised here
  // would stand in the middle of the first menu, over whatever the designer drew there.
  MouseMoved = false;
}

void MouseClear() {
  MouseMotionY = 0;
  LeftPress = false;
  RightPress = false;
}

void MouseShow() {
  if (!MousePresent) return;
  pc::Regs r;
  MouseCall(0x01, r);
  CursorShown = true;
}

void MouseHide() {
  if (!MousePresent || !CursorShown) return;
  pc::Regs r;
  MouseCall(0x02, r);
  CursorShown = false;
}

void MouseCentre() {
  pc::Regs r;
  r.cx = 320;
  r.dx = 100;
  MouseCall(0x04, r);
}
