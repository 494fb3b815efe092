/*
 * Formats and prints how much memory is free or how much more is needed, turning DosMaxFree's
 * 16-byte units into bytes first.
 */
#include "program/common/dos_memory.h"
#include "program/shell/memory_report.h"

#include "program/bank/stage.h"
#include "pc/runtime/runtime.h"

namespace {
// WorkBuffer's 64 KB and 16640 bytes beside it.
constexpr int32_t kStartUpNeed = 82176;
}  // namespace

std::string MemoryAvailableLine(uint32_t largest_free_bytes) {
  return "Additional Memory Available : " + std::to_string(largest_free_bytes / 1024) + " kb";
}

std::string MemoryRequiredLine(uint32_t largest_free_bytes) {
  // Division truncates toward zero: 82000 bytes free is 176 short, which gives 1 - 0 = 1 kb.
  int32_t short_by = 1 - (int32_t(largest_free_bytes) - kStartUpNeed) / 1024;
  return "Additional Memory Required : " + std::to_string(short_by) + " kb";
}

void WriteMemoryAvailable() { pc::rt::WriteLn(MemoryAvailableLine(uint32_t(DosMaxFree()) * 16)); }
void WriteMemoryRequired() { pc::rt::WriteLn(MemoryRequiredLine(uint32_t(DosMaxFree()) * 16)); }
