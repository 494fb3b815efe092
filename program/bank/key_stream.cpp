/*
 * Generates the key stream for keyed items and XORs it over their bytes, so the same pass
 * enciphers and deciphers. StartKeyStream primes State with the key and ApplyKeyStream keeps
 * feeding it round, so an item's chunks must pass in order through one KeyStream.
 */
#include <array>

#include "program/bank/bank.h"

namespace {

constexpr std::array<uint16_t, 256> BuildCrcTable() {
  std::array<uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    uint16_t crc = uint16_t(i << 8);
    for (int bit = 0; bit < 8; ++bit) crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    table[i] = crc;
  }
  return table;
}
constexpr std::array<uint16_t, 256> kCrcTable = BuildCrcTable();
static_assert(kCrcTable[1] == 0x1021);

uint16_t Step(uint16_t state, uint8_t feed) { return uint16_t((state << 8) ^ kCrcTable[state >> 8] ^ feed); }

}  // namespace

uint16_t Crc16Entry(uint8_t index) { return kCrcTable[index]; }

// The key is taken in its stored form: its length byte first, then the characters.
void StartKeyStream(KeyStream& stream, std::string_view key) {
  uint8_t n = uint8_t(key.size() < 255 ? key.size() : 255);
  stream.Key[0] = n;
  for (uint8_t i = 0; i < n; ++i) stream.Key[i + 1] = uint8_t(key[i]);
  stream.State = 0;
  // For the key "AB" the bytes fed are 02 41 42, and State goes 0002, 0241, 6100.
  for (int i = 0; i <= n; ++i) stream.State = Step(stream.State, stream.Key[i]);
  stream.Index = 0;
}

void ApplyKeyStream(KeyStream& stream, uint8_t* bytes, uint32_t count) {
  const uint8_t n = stream.Key[0];
  for (uint32_t i = 0; i < count; ++i) {
    stream.State = Step(stream.State, stream.Key[stream.Index]);
    bytes[i] ^= uint8_t(stream.State & 0xFF);
    // The wrap comes after n, not n - 1, because the length byte at 0 is part of the cycle.
    stream.Index = stream.Index == n ? 0 : uint8_t(stream.Index + 1);
  }
}
