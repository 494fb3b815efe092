// Placeholder until the run-time library lands; delete this file when writing the real one.
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"

namespace pc::rt {
ExitProcedure ExitProc = nullptr;
void Halt(int exit_code) { throw HaltRequest{exit_code}; }
int RunProgram(void (*main_procedure)()) {
  main_procedure();
  return 0;
}
int ParamCount() { return 0; }
std::string ParamStr(int) { return {}; }
void Write(std::string_view) {}
void WriteLn(std::string_view) {}
void Delay(uint32_t) {}
FarPtr GetMem(uint32_t) { return {}; }
void FreeMem(FarPtr, uint32_t) {}
uint32_t MaxAvail() { return 0; }
FarPtr StaticAlloc(uint32_t) { return {}; }
void Randomize() {}
uint32_t Random(uint32_t) { return 0; }
void RandSeed(uint32_t) {}
bool Reset(File&, std::string_view, FileMode) { return false; }
bool Rewrite(File&, std::string_view) { return false; }
bool Close(File&) { return false; }
bool BlockRead(File&, FarPtr, uint16_t, uint16_t*) { return false; }
bool BlockWrite(File&, FarPtr, uint16_t, uint16_t*) { return false; }
bool Seek(File&, uint32_t) { return false; }
bool FileSize(File&, uint32_t*) { return false; }
bool FilePos(File&, uint32_t*) { return false; }
bool Erase(std::string_view) { return false; }
bool SetFileAttributes(std::string_view, uint16_t) { return false; }
}  // namespace pc::rt
