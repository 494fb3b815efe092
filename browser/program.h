// Programs stored in the bank: written to a scratch file in the current directory, run, and deleted.
#pragma once
#include <cstdint>

constexpr char kTempProgramName[] = "zeb-temp.exe";

// ProgramFile stands at the program's first byte; size bytes, scrambled.
void RunProgram(uint32_t size);
