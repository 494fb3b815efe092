// Checks of what an editor would otherwise only hear or see on the built issue: a sound that clips or
// clicks, a rotozoom picture whose colour 0 is light, control codes in a text. Each reports a warning;
// the item is stored as it is.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/zeb-build/problems.h"

namespace zebbuild {

// Samples in the engine's form: 8-bit signed, at 11025 Hz.
void WarnSoundFaults(const std::vector<uint8_t>& samples, const std::string& what, const Where& where,
                     Problems& problems);

// The rotozoom clears the screen and the texture's empty bands with colour 0 of its picture (an engine
// GIF, its global colour table first).
void WarnLightColourZero(const std::vector<uint8_t>& gif, const std::string& what, const Where& where,
                         Problems& problems);

// Text cells (character, attribute), 160 bytes a row.
void WarnControlCodes(const std::vector<uint8_t>& cells, const std::string& what, const Where& where,
                      Problems& problems);

}  // namespace zebbuild
