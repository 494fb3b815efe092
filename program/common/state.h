// What every module of the program shares: the file, the work buffer, the bytes the interrupt
// handlers share, the command-line switches, and Fatal.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/core/memory.h"
#include "pc/runtime/files.h"

extern pc::rt::File ProgramFile;  // the issue's own file, open read-only from start-up to the end
extern int32_t BankBase;          // file position of the data bank's first byte
extern pc::FarPtr WorkBuffer;     // 65536 bytes from DOS

// Shared with the interrupt handlers: each is one byte or one word.
extern int16_t FadeLevel;  // 2..64
extern int16_t FadeStep;
extern uint16_t TickCount;  // timer ticks modulo 24576, frozen while Paused
extern bool Paused;

enum KeyHeldIndex {
  HeldEsc,
  HeldSpace,
  HeldHome,
  HeldUp,
  HeldPgUp,
  HeldLeft,
  HeldPad5,
  HeldRight,
  HeldEnd,
  HeldDown,
  HeldPgDn,
  HeldIns,
};
extern std::array<bool, 12> KeyHeld;
extern std::array<uint8_t, 9> ChannelLevels;

extern uint32_t StartTicks;  // BIOS tick count at start-up
extern std::string FatalMessage;
extern bool ScreenRestored;

extern bool SwitchDefault, SwitchTxtFile, SwitchNoIntro, SwitchNoGif, SwitchLowRes, SwitchNoMod, SwitchNoMusic,
    SwitchNoSoundFx;

// Ends the program: the exit procedures restore the machine and print the message. Never returns.
[[noreturn]] void Fatal(std::string_view message);
// The exit code of a stop on an error.
constexpr int kFatalExitCode = 1;
