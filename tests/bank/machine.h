// A booted machine for the data bank's tests, and the probes that tell which devices are there yet.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "program/bank/bank.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/ports.h"
#include "pc/runtime/runtime.h"
#include "program/shell/shell.h"
#include "support/fatal.h"
#include "support/booted_machine.h"

namespace banktest {

inline void BootWith(std::string_view options = {}) { testsupport::BootMachine(options); }

inline bool DosReady() { return bool(pc::GetVector(0x21)); }
// Without the adapter the input status port floats at FFh and a retrace wait would never end.
inline bool VgaReady() { return pc::In8(0x3DA) != 0xFF; }

using testsupport::FatalOf;

// Runs the exit procedures registered since `until` was the head of the chain.
inline void RunExitChainDownTo(pc::rt::ExitProcedure until) {
  while (pc::rt::ExitProc != nullptr && pc::rt::ExitProc != until) {
    pc::rt::ExitProcedure procedure = pc::rt::ExitProc;
    pc::rt::ExitProc = nullptr;
    procedure();
  }
}

}  // namespace banktest
