// The shell: start-up, the main sequence and the exit procedure.
#pragma once
#include "program/common/state.h"

// Start-up step of the shell: WorkBuffer, the saved keyboard vector, the exit procedure, StartTicks.
void ShellInit();

// The program's main procedure.
void ZebMain();
