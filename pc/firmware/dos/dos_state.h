// Everything DOS keeps between two calls, in one record, so the service can be read, reset and compared
// whole: the memory arena's start, the running program, the file handles and the scratch folder.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace pc::dos {

// The job file table of a PSP has 20 entries; the first five are open when a program starts.
constexpr int kMaxHandles = 20;
constexpr uint8_t kAccessRead = 0, kAccessWrite = 1, kAccessReadWrite = 2;

enum class HandleKind { kClosed, kCon, kPrn, kAux, kNul, kFile };

struct Handle {
  HandleKind kind = HandleKind::kClosed;
  int fd = -1;
  uint8_t access = kAccessReadWrite;
  bool raw = false;
  bool written = false;
  int sink = 1;  // which host stream console output goes to
};

// A file opened for writing that cannot be written in place: the handle writes a complete copy beside
// it, which replaces the original by a rename when the handle is closed.
struct Replacement {
  std::string original, copy;  // empty when the handle writes in place
};

struct DosState {
  uint16_t first_mcb = 0;    // the memory arena's first control block
  uint16_t program_psp = 0;  // the running program's PSP
  bool break_check = true;   // INT 21h 33h
  std::array<Handle, kMaxHandles> handles{};
  uint16_t handles_psp = 0;  // the PSP whose job file table mirrors the handles; 0 before a program runs
  std::array<Replacement, kMaxHandles> replacements{};
  std::string scratch_folder;  // made on first use, removed at shutdown
};

extern DosState state;

}  // namespace pc::dos
