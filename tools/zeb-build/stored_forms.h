// The forms items take in the data bank, from the builder's side: what the engine's readers undo.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zebbuild {

enum class StoredForm { Plain, Scrambled, Keyed };

void Scramble(std::vector<uint8_t>& bytes);
// Keyed form: the key stream of the typed key (the CRC-16 walk the reader runs), then scrambled.
void EncipherKeyed(std::vector<uint8_t>& bytes, const std::string& key);
// The key stream's bytes themselves, so tests can check the walk step by step.
std::vector<uint8_t> KeyStream(const std::string& key, size_t count);

// The 7-byte options defaults record, each byte chained to its neighbour before the mask.
std::array<uint8_t, 7> EncodeDefaults(const std::array<uint8_t, 7>& plain);
// A built-in sound effect's length field at its place in the effects area.
uint32_t EncodeEffectLength(uint32_t length, uint32_t position_in_area);

// Ticker messages: a length byte and the characters, per message, then a length byte 0.
std::vector<uint8_t> EncodeTicker(const std::vector<std::string>& messages);

}  // namespace zebbuild
