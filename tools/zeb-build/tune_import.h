// Tunes for the AdLib player from the text form an editor writes (docs/tune-format.md): instruments as
// register values, an order list, patterns of rows with notes, instruments and effects. The result is the
// stored tune, exactly as the player reads it from its buffer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zeb-build/problems.h"

namespace zebbuild {

// The player reads a tune into a buffer of this many bytes.
constexpr size_t kMaxTuneBytes = 20480;

// Empty (with the problems reported, each at its line) when the text is not a tune that can be played.
std::vector<uint8_t> ImportTune(std::string_view text, const std::string& file, Problems& problems);

// A tune source is named *.tune.
bool IsTuneSourceName(std::string_view name);

}  // namespace zebbuild
