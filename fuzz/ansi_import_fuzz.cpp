// ANSI art of any bytes: the importer reports problems and never reads or writes out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/zeb-build/screen_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zebbuild::Problems problems;
  zebbuild::TextScreen screen =
      zebbuild::ImportAnsi(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.ans", problems);
  if (screen.cells.size() % 160 != 0) __builtin_trap();
  return 0;
}
