// The parts of the INT 21h dispatcher that live in their own files.
#pragma once
#include <cstdint>
#include <string>

#include "pc/core/interrupts.h"

namespace pc::dos {

// DOS error codes as INT 21h returns them in AX with the carry flag set.
enum class Error : uint16_t {
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kArenaDestroyed = 7,
  kInsufficientMemory = 8,
  kInvalidBlock = 9,
  kBadFormat = 11,
  kInvalidAccess = 12,
  kInvalidDrive = 15,
  kNotSameDevice = 17,
  kSeekError = 25,
};
void Fail(Regs& r, Error error);
void Succeed(Regs& r);

// Rename (56h).
void RenameService(Regs& r);

// Handles: 3Ch..44h and 5Bh.
void ResetHandles(uint16_t psp);
void CloseAllHandles();
void HandleService(Regs& r);
// A write of bytes the caller holds anywhere (40h, and the character output functions).
void WriteToHandle(uint16_t handle, const uint8_t* bytes, uint16_t count, Regs& r);

// Removes the copies of `path` that saves killed half-way left beside it.
void RemoveLeftoverCopies(const std::string& path);

// The private folder temporary files (5Ah) go to, made on first use; removed with all it holds.
std::string ScratchFolder();
void RemoveScratchFolder();

// Load and execute (4Bh) and the child's return code (4Dh).
void ResetExec();
void ExecService(Regs& r);
void ReturnCodeService(Regs& r);

}  // namespace pc::dos
