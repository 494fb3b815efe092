// The builder's last word on a picture: the engine's own GIF decoder, run on a virtual PC of its own,
// reads the bytes about to be stored. Builder and engine can then never disagree about a picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zebbuild {

// Empty when the engine decodes the GIF; else what it found, in an editor's words.
std::string EngineGifProblem(const std::vector<uint8_t>& gif);

}  // namespace zebbuild
