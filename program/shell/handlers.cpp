/*
 * Hooks the timer and keyboard interrupts and keeps the shared state that the main program polls:
 * fade level, tick count, channel levels, held keys and the pause flag. Each handler does its own
 * work first and then calls the saved one. The keyboard vector has to be saved before its handler
 * is installed, or there is nothing to pass the interrupt on to.
 */
#include "program/shell/handlers.h"

#include <array>

#include "pc/core/interrupts.h"
#include "pc/core/ports.h"
#include "program/shell/shell.h"

namespace {

pc::IntHandler SavedTimerVector;
pc::IntHandler SavedKeyboardVector;

// Make codes of the watched keys, in KeyHeld order.
constexpr std::array<uint8_t, 12> kHeldCodes = {0x01, 0x39, 0x47, 0x48, 0x49, 0x4B, 0x4C, 0x4D, 0x4F, 0x50, 0x51, 0x52};

// Shift-type keys whose make code does not end a pause.
constexpr std::array<uint8_t, 7> kNoResumeCodes = {0x1D, 0x2A, 0x36, 0x38, 0x3A, 0x45, 0x46};

// The Pause make sequence E1 1D 45 E1 9D C5, followed byte by byte.
bool P1, P2, P3, P4, P5;

}  // namespace

void TimerTick() {
  if (FadeStep != 0) {
    FadeLevel = int16_t(FadeLevel + FadeStep);
    // A step of -8 from level 6 would give -2; it is held at 2, and the zeroed step ends a
    // FadeAndWait that watches it.
    if (FadeLevel <= 2) {
      FadeLevel = 2;
      FadeStep = 0;
    }
    if (FadeLevel >= 64) {
      FadeLevel = 64;
      FadeStep = 0;
    }
  }
  if (!Paused) TickCount = uint16_t((TickCount + 1) % 24576);
  // Levels fall by 8 a tick; those under 8 go straight to 0, as subtracting would wrap the
  // unsigned byte.
  for (uint8_t& level : ChannelLevels)
    if (level != 0) level = level < 8 ? 0 : uint8_t(level - 8);
}

void KeyboardByte(uint8_t code) {
  uint8_t make = code & 0x7F;
  for (size_t i = 0; i < kHeldCodes.size(); ++i)
    if (kHeldCodes[i] == make) KeyHeld[i] = (code & 0x80) == 0;

  // The first E1h sets P1 and the second P4, which lets 9Dh and then C5h complete the sequence.
  if (code == 0xE1) {
    if (P1) P4 = true;
    else P1 = true;
  }
  if (P1 && code == 0x1D) P2 = true;
  if (P2 && code == 0x45) P3 = true;
  if (P4 && code == 0x9D) P5 = true;
  if (P5 && code == 0xC5) {
    P1 = P2 = P3 = P4 = P5 = false;
    Paused = true;
  }

  // The 1Dh and 45h inside the Pause sequence are on the no-resume list, so pressing Pause again
  // does not end a pause.
  if (code < 0x80) {
    bool resumes = true;
    for (uint8_t c : kNoResumeCodes)
      if (c == code) resumes = false;
    if (resumes) Paused = false;
  }
}

void InstallTimerHandler() {
  SavedTimerVector = pc::GetVector(0x08);
  pc::SetVector(0x08, [](pc::Regs& regs) {
    TimerTick();
    if (SavedTimerVector) SavedTimerVector(regs);
  });
}

void SaveKeyboardVector() { SavedKeyboardVector = pc::GetVector(0x09); }

void InstallKeyboardHandler() {
  P1 = P2 = P3 = P4 = P5 = false;
  pc::SetVector(0x09, [](pc::Regs& regs) {
    // The scan code is read before the former handler gets the interrupt.
    KeyboardByte(pc::In8(0x60));
    if (SavedKeyboardVector) SavedKeyboardVector(regs);
  });
}

void RestoreKeyboardVector() {
  // The vector is put back before the saved copy is cleared; a second call then does nothing.
  if (SavedKeyboardVector) pc::SetVector(0x09, SavedKeyboardVector);
  SavedKeyboardVector = nullptr;
}

void RestoreTimerVector() {
  if (SavedTimerVector) pc::SetVector(0x08, SavedTimerVector);
  SavedTimerVector = nullptr;
}
