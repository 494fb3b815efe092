/*
 * Sets up the shell's work buffer, keyboard vector and exit procedure, and undoes them when the
 * program ends. ShellInit links ShellExit into the chain of exit procedures, and ShellExit hands
 * the chain back to the previous one.
 */
#include "program/common/dos_memory.h"
#include "program/shell/shell.h"

#include "program/bank/bank.h"
#include "program/display/display.h"
#include "pc/runtime/console.h"
#include "pc/core/interrupts.h"
#include "pc/runtime/runtime.h"
#include "program/shell/handlers.h"
#include "program/shell/memory_report.h"
#include "program/bank/settings.h"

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

void ShellInit() {
  FatalMessage.clear();
  pc::con::CheckBreak = false;
  SaveKeyboardVector();
  WorkBuffer = DosAlloc(4096);
  // The exit procedure is not linked yet, so a failed allocation halts without running ShellExit.
  if (WorkBuffer.IsNull()) {
    WriteMemoryRequired();
    pc::rt::Halt(8);
  }
  PreviousExitProc = pc::rt::ExitProc;
  pc::rt::ExitProc = ShellExit;
  pc::rt::Randomize();
  StartTicks = ReadBiosTicks();
}
