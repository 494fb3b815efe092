// What the program's Fatal was called with during a call, for tests that run the program in-process.
#pragma once
#include <functional>
#include <string>

#include "pc/runtime/runtime.h"
#include "program/shell/shell.h"

namespace testsupport {

// The message, or "(no Fatal)" when the call came back.
inline std::string FatalOf(const std::function<void()>& call) {
  FatalMessage.clear();
  try {
    call();
  } catch (const pc::rt::HaltRequest&) {
    return FatalMessage;
  }
  return "(no Fatal)";
}

}  // namespace testsupport
