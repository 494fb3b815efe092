// The run-time library the program was written against: halting with exit procedures, parameters,
// standard output, delays, the heap and the random generator. It reaches the machine only through
// its services (DOS, BIOS), as the original's library did.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/core/memory.h"

namespace pc::rt {

// Ends the program with an exit code. The exit procedures run before the program really ends.
struct HaltRequest {
  int exit_code;
};
[[noreturn]] void Halt(int exit_code);

// The exit-procedure chain. A module that takes a resource saves ExitProc, sets it to its own
// procedure, and that procedure first puts the saved value back. The chain runs until ExitProc is null.
using ExitProcedure = void (*)();
extern ExitProcedure ExitProc;
// The code the program is ending with; exit procedures may read it (and a Halt in one changes it).
extern int ExitCode;

// Runs the program's main procedure to its end (return, Halt, or the host's quit), then the exit
// procedures; returns the process exit status: the exit code, or the host's status when it stopped us.
int RunProgram(void (*main_procedure)());

int ParamCount();
std::string ParamStr(int index);  // 1..ParamCount, code page 437

// Standard output through DOS (handle 1), code page 437.
void Write(std::string_view text);
void WriteLn(std::string_view text = {});

void Delay(uint32_t ms);  // passes virtual time
// The value of an environment variable DOS gave the program; empty when it is not there.
std::string GetEnv(std::string_view name);

// The heap, inside the program's own memory block (never the DOS arena outside it).
// Blocks start on a paragraph (offset 0). GetMem of 0 bytes gives null. FreeMem of anything the heap
// did not give out halts with run-time error 204, as the original did.
FarPtr GetMem(uint32_t bytes);  // null when the heap cannot satisfy the request
void FreeMem(FarPtr block, uint32_t bytes);
uint32_t MaxAvail();  // the largest block GetMem can give now, in bytes
uint32_t MemAvail();  // all free heap bytes

// Static data the program must be able to name by far pointer (driver structures, file names).
// Paragraph-aligned and never freed; null when neither the static data nor the heap has room.
FarPtr StaticAlloc(uint32_t bytes);

void Randomize();                 // seeds from the time of day, as the original did
uint32_t Random(uint32_t range);  // 0..range-1
void RandSeed(uint32_t seed);
uint32_t GetRandSeed();

}  // namespace pc::rt
