/*
 * Scrolls through rows of 80 bytes by single scan lines, driven by held keys and mouse movement.
 * The place is pos, a row's byte offset, plus scan, 0 to 15 lines into that row, so pos / 5 + scan
 * is the distance from the top in scan lines. MotionChecks turns the input into StepUp and
 * StepDown calls, which LongMove repeats for Home, End and the page keys, and StepDown sets off
 * the trigger effect when it reaches the trigger's row.
 */
#include "program/viewer/motion.h"

#include <algorithm>

#include "program/services/mouse.h"
#include "program/display/display.h"
#include "pc/core/memory.h"
#include "program/common/state.h"
#include "program/sound/sound_system.h"
#include "program/viewer/viewer.h"

uint16_t TriggerEffect = 0;
uint16_t TriggerRow = 0;
uint32_t TriggerPlays = 0;

namespace {

constexpr uint8_t kShiftBits = 0x03, kCtrlBit = 0x04;
constexpr int32_t kPageScans = 368;  // 23 rows: a page move keeps one row of the old page
constexpr int32_t kMouseHand = 16;

uint8_t ShiftState() { return pc::Peek8(pc::kBiosDataSeg, 0x17); }
bool ShiftDown() { return (ShiftState() & kShiftBits) != 0; }
bool CtrlDown() { return (ShiftState() & kCtrlBit) != 0; }

bool UpHeld() { return KeyHeld[HeldHome] || KeyHeld[HeldUp] || KeyHeld[HeldLeft] || KeyHeld[HeldPgUp]; }
bool DownHeld() { return KeyHeld[HeldEnd] || KeyHeld[HeldDown] || KeyHeld[HeldRight] || KeyHeld[HeldPgDn]; }

bool AtTop(const ViewMotion& m) { return m.pos <= 0 && m.scan == 0; }
bool AtBottom(const ViewMotion& m) { return m.pos >= m.last; }

void Show(ViewMotion& m) {
  if (m.redisplay) m.redisplay();
  m.redisplayed = true;
}

// A long move runs to its end one scan line at a time and stops when a key arrives. Once nothing is
// left to move it stops too: the remaining passes would only redraw the same place.
template <typename Step, typename Done>
void LongMove(ViewMotion& m, int32_t count, int blanks, Step step, Done done) {
  for (int32_t i = 0; i < count; ++i) {
    step();
    Show(m);
    if (blanks) WaitBlanks(blanks);
    // Only the event is cleared: KeyChar and KeyScan still hold the key that stopped the move.
    if (KeyEvent) {
      KeyEvent = false;
      return;
    }
    if (done()) return;
  }
}

void PlayTrigger() {
  ++TriggerPlays;
  PlaySoundEffect(TriggerEffect);
}

}  // namespace

void WaitBlanks(int count) { WaitDisplays(count); }

// From pos 160, scan 0, one line up is pos 80, scan 15.
void StepUp(ViewMotion& m) {
  if (m.scan > 0) {
    --m.scan;
  } else if (m.pos > 0) {
    m.pos -= 80;
    m.scan = 15;
  }
}

void StepDown(ViewMotion& m) {
  if (m.pos >= m.last) return;
  if (m.scan < 15) {
    ++m.scan;
    return;
  }
  m.pos += 80;
  m.scan = 0;
  // Tested only when a step down enters a new row, so a Ctrl+End jump passes it by. TriggerRow is
  // cleared first, so the effect plays once.
  if (m.trigger && TriggerRow != 0 && m.pos / 80 == TriggerRow) {
    TriggerRow = 0;
    PlayTrigger();
  }
}

void MotionChecks(ViewMotion& m) {
  auto at_top = [&] { return AtTop(m); };
  auto at_bottom = [&] { return AtBottom(m) && m.scan == 0; };
  if (KeyHeld[HeldHome] && !DownHeld()) {
    // From pos 800, scan 5 this allows 165 steps. The keys are read again at each step: the move
    // goes on after Home is released, and Ctrl pressed midway jumps to the top.
    LongMove(
        m, m.pos / 5 + m.scan, 0,
        [&] {
          if (KeyHeld[HeldHome] && CtrlDown()) {
            m.pos = 0;
            m.scan = 0;
          } else {
            StepUp(m);
          }
        },
        at_top);
  }
  if ((KeyHeld[HeldUp] || KeyHeld[HeldLeft]) && !DownHeld()) {
    StepUp(m);
    if (ShiftDown()) StepUp(m);
    else WaitBlanks(64);
    if (m.redisplay_after_steps) Show(m);
  }
  if (KeyHeld[HeldPgUp] && !DownHeld())
    LongMove(
        m, std::min(m.pos / 5 + m.scan, kPageScans), 16, [&] { StepUp(m); }, at_top);
  if (KeyHeld[HeldEnd] && !UpHeld()) {
    // Lines already scrolled into the row are subtracted: 800 bytes before the last position with
    // scan 5 leaves 160 - 5 = 155 steps.
    LongMove(
        m, (m.last - m.pos) / 5 - m.scan, 0,
        [&] {
          if (KeyHeld[HeldEnd] && CtrlDown()) {
            m.scan = 0;
            m.pos = m.last;
          } else {
            StepDown(m);
          }
        },
        at_bottom);
  }
  if ((KeyHeld[HeldDown] || KeyHeld[HeldRight]) && !UpHeld()) {
    StepDown(m);
    if (ShiftDown()) StepDown(m);
    else WaitBlanks(64);
    if (m.redisplay_after_steps) Show(m);
  }
  if (KeyHeld[HeldPgDn] && !UpHeld())
    LongMove(
        m, std::min((m.last - m.pos) / 5 - m.scan, kPageScans), 16, [&] { StepDown(m); }, at_bottom);
  // A movement of -40 is cut to -16 and then shrinks by one per call, so without new movement it
  // scrolls 17 lines and stops.
  if (MouseMotionY < 0) {
    if (MouseMotionY < -kMouseHand) MouseMotionY = -kMouseHand;
    else MouseMotionY = int16_t(MouseMotionY + 1);
    StepUp(m);
    WaitBlanks(16);
    if (m.redisplay_after_steps) Show(m);
  }
  if (MouseMotionY > 0) {
    if (MouseMotionY > kMouseHand) MouseMotionY = kMouseHand;
    else MouseMotionY = int16_t(MouseMotionY - 1);
    StepDown(m);
    WaitBlanks(16);
    if (m.redisplay_after_steps) Show(m);
  }
}
