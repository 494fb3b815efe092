#include <cstring>

#include "bank/bank.h"
#include "bank/stage.h"
#include "display/display.h"
#include "pc/console/console.h"
#include "pc/cpu.h"
#include "pc/runtime/runtime.h"
#include "shell/command_line.h"
#include "shell/end_screens.h"
#include "shell/handlers.h"
#include "shell/memory_report.h"
#include "shell/shell.h"
#include "viewer/scroll.h"

namespace {

void CheckProcessor() {
  if (pc::cpu::Is386OrBetter()) return;
  pc::rt::WriteLn("This program requires at least a 386");
  pc::rt::Halt(kFatalExitCode);
}

void StartUp() {
  CheckProcessor();
  pc::con::Init();
  DisplayInit();
  ReadCommandLine();
  XmsInit();
  ShellInit();
}

void OpenProgramFile() {
  if (!pc::rt::Reset(ProgramFile, pc::rt::ParamStr(0), pc::rt::FileMode::kReadOnly)) Fatal("File Read Error");
  uint32_t size = 0;
  if (!pc::rt::FileSize(ProgramFile, &size) || size < IssueTable.BankSize) Fatal("File Read Error");
  BankBase = int32_t(size - IssueTable.BankSize);
  // A file cut short moves BankBase off the bank's first byte; refuse it before reading anything there.
  if (IssueTable.BankSize < bank::kBankSignatureSize) Fatal("File Read Error");
  SeekBank(0);
  ReadBank(WorkBuffer, uint16_t(bank::kBankSignatureSize));
  if (std::memcmp(pc::Ptr(WorkBuffer), bank::kBankSignature, bank::kBankSignatureSize) != 0)
    Fatal("File Read Error");
}

void DiscardKeys() {
  while (pc::con::KeyPressed()) pc::con::ReadKey();
}

void FadeOutTextScreen() {
  BuildTextPalette();
  FadeLevel = 64;
  FadeStep = -2;
  do {
    SetBrightness(uint8_t(FadeLevel));
    DiscardKeys();
  } while (FadeLevel != 2);
}

// What the browser's display preparation does, as far as its parts exist.
void PrepareText() {
  BuildTextPalette();
  HideCursor();
  ResetScroll();
}

}  // namespace

void ZebMain() {
  StartUp();

  InstallTimerHandler();
  KeyHeld.fill(false);
  InstallKeyboardHandler();
  if (!VgaPresent()) Fatal("VGA Required");
  OpenProgramFile();

  AllocateTextStage();
  WriteMemoryAvailable();
  ScreenRestored = false;
  FadeOutTextScreen();

  SetTextMode();
  PrepareText();

  SetTextMode();
  PrepareText();
  if (IssueTable.EndScrollerText.size != 0) RunEndScroller();

  ShowExitScreen();
  ScreenRestored = true;
  pc::rt::Halt(0);
}
