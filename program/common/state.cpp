/*
 * Defines the state the modules share, with its starting values, and Fatal, which leaves its
 * message in FatalMessage for the exit procedures to print.
 */
#include "program/common/state.h"

#include "pc/runtime/runtime.h"

pc::rt::File ProgramFile;
int32_t BankBase = 0;
pc::FarPtr WorkBuffer;
int16_t FadeLevel = 64;
int16_t FadeStep = 0;
uint16_t TickCount = 0;
bool Paused = false;
std::array<bool, 12> KeyHeld{};
std::array<uint8_t, 9> ChannelLevels{};
uint32_t StartTicks = 0;
std::string FatalMessage;
bool ScreenRestored = true;
bool SwitchDefault, SwitchTxtFile, SwitchNoIntro, SwitchNoGif, SwitchLowRes, SwitchNoMod, SwitchNoMusic,
    SwitchNoSoundFx;

void Fatal(std::string_view message) {
  // Stored first, since Halt does not return.
  FatalMessage = std::string(message.substr(0, 255));
  // A stop on an error reports failure to whoever started the issue.
  pc::rt::Halt(kFatalExitCode);
}
