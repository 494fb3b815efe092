// The engine image an issue carries holds only what the loader maps: debug information and the symbol
// table stay behind in the engine the issue was built from (a debugger reads them there). Without them an
// issue is about a tenth of the size, and so is each copy its settings save makes.
#pragma once
#include <cstdint>
#include <vector>

namespace zebbuild {

// The image without the sections no segment loads, with a section table naming only those it keeps.
// An image that is not a 64-bit little-endian ELF file, or is laid out in a way this does not know,
// comes back as it was.
std::vector<uint8_t> StrippedEngineImage(const std::vector<uint8_t>& image);

}  // namespace zebbuild
