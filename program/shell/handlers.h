// The shell's interrupt handlers: the timer drives fades, the tick counter and the level meters; the
// keyboard handler keeps the held-key table and spots the Pause key. Both chain to what was there.
#pragma once
#include <cstdint>

void InstallTimerHandler();     // saves the current INT 08h vector first
void InstallKeyboardHandler();  // chains to the INT 09h vector saved at start-up
void SaveKeyboardVector();
void RestoreKeyboardVector();
// Puts back what InstallTimerHandler found (the tune player's exit restores the machine's own).
void RestoreTimerVector();

// The handlers' bodies, for callers that drive them without an interrupt.
void TimerTick();
void KeyboardByte(uint8_t code);
