#include <cstring>

#include "program/options/settings.h"
#include "program/bank/bank.h"
#include "program/bank/stage.h"
#include "program/display/display.h"
#include "program/effects/effects.h"
#include "program/export/text_version.h"
#include "pc/runtime/console.h"
#include "pc/core/cpu.h"
#include "pc/runtime/place_note.h"
#include "pc/runtime/runtime.h"
#include "program/shell/command_line.h"
#include "program/shell/end_screens.h"
#include "program/shell/handlers.h"
#include "program/shell/issue_name.h"
#include "program/shell/memory_report.h"
#include "program/shell/shell.h"
#include "program/pictures/pictures.h"
#include "program/sound/adlib.h"
#include "program/sound/music.h"
#include "program/sound/sound_system.h"
#include "program/browser/browser.h"
#include "program/common/place.h"
#include "program/services/fade.h"
#include "program/services/mouse.h"
#include "program/services/text_display.h"
#include "program/bank/settings.h"
#include "program/services/text_rows.h"
#include "program/viewer/viewer.h"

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
  PlaceInit();
  ResetSoundSettings();
  PrinterInit();
  OptionsInit();
  XmsInit();
  ShellInit();
  EffectsInit();
}

void OpenProgramFile() {
  // The name becomes the text version's file name; a bank that names a path or a device is damaged.
  if (!IsIssueFileName(IssueTable.IssueName)) Fatal("File Read Error");
  if (!pc::rt::Reset(ProgramFile, pc::rt::ParamStr(0), pc::rt::FileMode::kReadOnly)) Fatal("File Read Error");
  uint32_t size = 0;
  if (!pc::rt::FileSize(ProgramFile, &size) || size < IssueTable.BankSize) Fatal("File Read Error");
  BankBase = int32_t(size - IssueTable.BankSize);
  // A file cut short moves BankBase off the bank's first byte; refuse it before reading anything there.
  if (IssueTable.BankSize < bank::kBankSignatureSize) Fatal("File Read Error");
  SeekBank(0);
  ReadBank(WorkBuffer, uint16_t(bank::kBankSignatureSize));
  if (std::memcmp(pc::Ptr(WorkBuffer), bank::kBankSignature, bank::kBankSignatureSize) != 0) Fatal("File Read Error");
  if (!MenuCountsValid(IssueTable.RootMenu)) Fatal("File Read Error");
}

void DiscardKeys() {
  while (pc::con::KeyPressed()) pc::con::ReadKey();
}

void FadeOutTextScreen() {
  BuildTextPalette();
  FadeLevel = 64;
  FadeAndWait(-2, DiscardKeys);
}

// The opening and closing texts are shown in the viewer, like an article with no section.
void ShowIssueText(const bank::BankItem& text) {
  if (text.size == 0) return;
  SeekBank(text.offset);
  ReadTextScreen(WorkBuffer, text.size);
  ViewArticle(WorkBuffer, text.size, nullptr, 0);
}

}  // namespace

void ZebMain() {
  StartUp();

  InstallTunePlayer();
  InstallTimerHandler();
  KeyHeld.fill(false);
  InstallKeyboardHandler();
  if (!VgaPresent()) Fatal("VGA Required");
  OpenProgramFile();
  if (SwitchTxtFile) {
    WriteTextVersion();
    pc::rt::Halt(0);
  }

  AllocateTextStage();
  SoundInit();
  WriteMemoryAvailable();
  ScreenRestored = false;
  // A restart that brings the reader back to their place goes straight there: no fade, no start-up scenes.
  bool resuming = Resuming();
  if (!resuming) FadeOutTextScreen();
  LoadSettings();
  if (SwitchDefault) RestoreDefaults();
  if (!resuming) PlayOpeningTune();
  MouseInit();
  if (!SwitchNoIntro && !resuming) {
    PlaySoundEffect(1);
    if (!SwitchNoGif) {
      IntroRotozoom();
      SetGraphicsMode();
      IntroCube();
      TitleScreenFire();
      ShowPicture(IssueTable.TitlePicture.offset, IssueTable.TitlePicture.size);
    }
  }

  SetTextMode();
  PrepareTextDisplay();
  if (!resuming) ShowIssueText(IssueTable.OpeningText);
  PlayCurrentTune();
  // The reader's tune goes on where it was, when the new data left it as it was.
  pc::rt::MusicNote music = pc::rt::ResumeMusic();
  if (resuming && music.tune >= 0 && music.tune == PlayingTuneEntry) SkipTuneTicks(music.ticks);
  BrowseMenu(IssueTable.RootMenu, NewVisitTable());
  PlayClosingTune();
  if (LoadPicture(IssueTable.ClosingPicture.offset, IssueTable.ClosingPicture.size)) {
    PlaySoundEffect(2);
    if (PictureMode == PictureMode320x200) LensScreen();
    else ViewPicture();
  }

  SetTextMode();
  PrepareTextDisplay();
  ShowIssueText(IssueTable.ClosingText);
  if (IssueTable.EndScrollerText.size != 0) RunEndScroller();
  SaveSettings();
  SwitchOff();

  ShowExitScreen();
  ScreenRestored = true;
  pc::rt::Halt(0);
}
