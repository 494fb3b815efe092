// The instruments of our modules, synthesised: 8-bit signed samples. A looped tone holds whole cycles of
// 32 bytes, so that at period 428 (C-2) it sounds at about 259 Hz.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zebmodules {

// kinds: sine square saw triangle organ pad bass (looped); kick snare hat pluck (one-shot).
// Empty when the kind is unknown.
std::vector<int8_t> Synthesise(const std::string& kind, int length, bool* loops);

}  // namespace zebmodules
