#include "tools/zeb-build/stored_forms.h"

#include "program/bank/issue_layout.h"

namespace zebbuild {
namespace {

// CRC-16-CCITT, polynomial 1021h, most significant bit first.
const std::array<uint16_t, 256>& CrcTable() {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (unsigned n = 0; n < 256; ++n) {
      uint16_t v = uint16_t(n << 8);
      for (int bit = 0; bit < 8; ++bit) v = uint16_t(v & 0x8000 ? (v << 1) ^ 0x1021 : v << 1);
      t[n] = v;
    }
    return t;
  }();
  return table;
}

uint16_t Step(uint16_t state, uint8_t k) { return uint16_t((state << 8) ^ CrcTable()[state >> 8] ^ k); }

}  // namespace

void Scramble(std::vector<uint8_t>& bytes) {
  for (uint8_t& b : bytes) b ^= bank::kScrambleKey;
}

std::vector<uint8_t> KeyStream(const std::string& key, size_t count) {
  // The stored string form of the key: its length first, then its characters.
  std::vector<uint8_t> k;
  k.push_back(uint8_t(key.size()));
  k.insert(k.end(), key.begin(), key.end());
  uint16_t state = 0;
  for (uint8_t c : k) state = Step(state, c);
  std::vector<uint8_t> stream(count);
  size_t j = 0;
  for (size_t i = 0; i < count; ++i) {
    state = Step(state, k[j]);
    stream[i] = uint8_t(state & 0xFF);
    j = j + 1 == k.size() ? 0 : j + 1;
  }
  return stream;
}

void EncipherKeyed(std::vector<uint8_t>& bytes, const std::string& key) {
  std::vector<uint8_t> stream = KeyStream(key, bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= stream[i];
  Scramble(bytes);
}

std::array<uint8_t, 7> EncodeDefaults(const std::array<uint8_t, 7>& plain) {
  // The reader undoes byte 6 first with byte 5 still stored, down to byte 0 with byte 6 already plain.
  std::array<uint8_t, 7> stored{};
  stored[0] = uint8_t(plain[0] ^ bank::kSettingsMask ^ plain[6]);
  for (int i = 1; i < 7; ++i) stored[i] = uint8_t(plain[i] ^ bank::kSettingsMask ^ stored[i - 1]);
  return stored;
}

uint32_t EncodeEffectLength(uint32_t length, uint32_t position_in_area) {
  uint32_t v = length ^ bank::kEffectLengthMask;
  v = (v << 16) | (v >> 16);
  return v ^ position_in_area;
}

std::vector<uint8_t> EncodeTicker(const std::vector<std::string>& messages) {
  std::vector<uint8_t> out;
  for (const std::string& m : messages) {
    out.push_back(uint8_t(m.size()));
    out.insert(out.end(), m.begin(), m.end());
  }
  out.push_back(0);
  return out;
}

}  // namespace zebbuild
