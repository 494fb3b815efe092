// Tune texts of any bytes: compiled or refused, and a compiled tune fits the player's buffer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/zeb-build/tune_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zebbuild::Problems problems;
  std::vector<uint8_t> tune =
      zebbuild::ImportTune(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.tune", problems);
  if (!problems.Failed() && tune.size() > 20480) __builtin_trap();
  return 0;
}
