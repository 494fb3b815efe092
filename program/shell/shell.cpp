#include "program/shell/shell.h"

#include "program/bank/bank.h"
#include "program/display/display.h"
#include "pc/runtime/console.h"
#include "pc/core/interrupts.h"
#include "pc/runtime/runtime.h"
#include "program/shell/handlers.h"
#include "program/shell/memory_report.h"
#include "program/options/settings.h"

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

namespace {

pc::rt::ExitProcedure PreviousExitProc;

void ShellExit() {
  pc::rt::ExitProc = PreviousExitProc;
  if (!WorkBuffer.IsNull()) {
    DosFree(WorkBuffer);
    WorkBuffer = {};
  }
  pc::con::TextAttr = 7;
  if (!ScreenRestored) SetTextMode();
  if (!FatalMessage.empty()) pc::rt::WriteLn(FatalMessage);
  RestoreKeyboardVector();
}

uint32_t ReadBiosTicks() {
  pc::Regs r;
  r.ah = 0x00;
  pc::Int(0x1A, r);
  return uint32_t(r.cx) << 16 | r.dx;
}

}  // namespace

void Fatal(std::string_view message) {
  FatalMessage = std::string(message.substr(0, 255));
  // A stop on an error reports failure to whoever started the issue.
  pc::rt::Halt(kFatalExitCode);
}

void ShellInit() {
  FatalMessage.clear();
  pc::con::CheckBreak = false;
  SaveKeyboardVector();
  WorkBuffer = DosAlloc(4096);
  if (WorkBuffer.IsNull()) {
    WriteMemoryRequired();
    pc::rt::Halt(8);
  }
  PreviousExitProc = pc::rt::ExitProc;
  pc::rt::ExitProc = ShellExit;
  pc::rt::Randomize();
  StartTicks = ReadBiosTicks();
}

void BuildTextPalette() {
  // The stored text palette: the EGA's 64 colours, each component 21 * (2 * primary + secondary).
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      int value = 0;
      if (i < 64) {
        int primary = (i >> (2 - c)) & 1;
        int secondary = (i >> (5 - c)) & 1;
        value = 21 * (2 * primary + secondary);
        value = value * (Brightness + 1) / 8;
        if (value > 63) value = 63;
      }
      WorkPalette[i * 3 + c] = uint8_t(value);
    }
  }
}
