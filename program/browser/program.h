// Programs stored in the bank: written to a scratch file the platform provides, run if the reader
// allows it, and deleted.
#pragma once
#include <cstdint>
#include <string>

// ProgramFile stands at the program's first byte; size bytes, scrambled. label: the item's name as the
// menu shows it, for the platform's question.
void RunProgram(uint32_t size, const std::string& label);
