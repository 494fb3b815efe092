// A booted machine with the shell's start-up done and its timer and keyboard handlers in, the timer at
// 50 ticks a second, as the scenes and the game run; the fade where a screen starts it.
#pragma once
#include <gtest/gtest.h>

#include "pc/core/clock.h"
#include "pc/host/host.h"
#include "pc/runtime/console.h"
#include "pc/runtime/runtime.h"
#include "program/display/display.h"
#include "program/shell/handlers.h"
#include "program/shell/shell.h"
#include "support/booted_machine.h"
#include "support/timer_50hz.h"

namespace testsupport {

class ProgramScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    BootMachine();
    pc::SetSpeed(pc::Speed::kFast);
    pc::con::Init();
    DisplayInit();
    ShellInit();
    InstallTimerHandler();
    KeyHeld.fill(false);
    InstallKeyboardHandler();
    SetTimerTo50Hz();
    FadeLevel = 2;
    FadeStep = 0;
  }
  void TearDown() override {
    pc::host::ClearHooks();
    RestoreKeyboardVector();
    RestoreTimerVector();
    pc::rt::ExitProc = nullptr;
    pc::Shutdown();
  }
};

}  // namespace testsupport
