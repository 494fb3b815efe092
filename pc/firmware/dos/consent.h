// The question the platform puts before it runs a program an issue carries: drawn by the machine over
// whatever the screen shows, answered with the keyboard; No unless the reader types Y.
#pragma once
#include <cstdint>
#include <string>

namespace pc::dos {

struct ProgramFacts {
  std::string label;       // the menu label, code page 437
  uint64_t size = 0;       // bytes
  std::string digest;      // SHA-256, hexadecimal
  bool sandboxed = false;  // in the host's sandbox, or with the reader's rights
};

bool AskToRun(const ProgramFacts& facts);

// Where the host can start no programs (a web page): says so, waits for a key, puts the screen back.
void TellDesktopOnly(const std::string& label);

}  // namespace pc::dos
