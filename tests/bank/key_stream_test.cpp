#include <gtest/gtest.h>

#include <vector>

#include "program/bank/bank.h"

namespace {

TEST(KeyStream, TableIsCcittMostSignificantBitFirst) {
  EXPECT_EQ(Crc16Entry(0x00), 0x0000);
  EXPECT_EQ(Crc16Entry(0x01), 0x1021);
  EXPECT_EQ(Crc16Entry(0x80), 0x9188);  // 1021h shifted through seven more bits
  EXPECT_EQ(Crc16Entry(0x51), 0x4AD4);
  EXPECT_EQ(Crc16Entry(0xFF), 0x1EF0);
}

std::vector<uint8_t> Stream(std::string_view key, size_t n) {
  KeyStream stream;
  StartKeyStream(stream, key);
  std::vector<uint8_t> bytes(n, 0);
  ApplyKeyStream(stream, bytes.data(), uint32_t(n));
  return bytes;
}

// Key "A" is fed as 01h 41h: the start leaves 0141h. Byte 1: 4100h ^ T[01h] ^ k[0] = 4100h ^ 1021h ^ 01h
// = 5120h, so 20h. Byte 2: 2000h ^ T[51h] ^ k[1] = 2000h ^ 4AD4h ^ 41h = 6A95h, so 95h. The key index
// then wraps to the length byte: a one-character key cycles over two bytes.
TEST(KeyStream, OneCharacterKeyByHand) {
  EXPECT_EQ(Stream("A", 6), (std::vector<uint8_t>{0x20, 0x95, 0xED, 0xBC, 0x94, 0x25}));
}

// Fed only zeros (the length byte of an empty key), the register never leaves 0: the text stays as
// unscrambled.
TEST(KeyStream, EmptyKeyChangesNothing) { EXPECT_EQ(Stream("", 9), std::vector<uint8_t>(9, 0)); }

TEST(KeyStream, LongerKey) {
  EXPECT_EQ(Stream("ZEB", 8), (std::vector<uint8_t>{0x46, 0x36, 0x97, 0xC6, 0x99, 0x60, 0xD0, 0xD7}));
}

TEST(KeyStream, CarriesOverFromChunkToChunk) {
  std::vector<uint8_t> whole = Stream("Secret key", 1000);
  KeyStream stream;
  StartKeyStream(stream, "Secret key");
  std::vector<uint8_t> pieces(1000, 0);
  ApplyKeyStream(stream, pieces.data(), 333);
  ApplyKeyStream(stream, pieces.data() + 333, 667);
  EXPECT_EQ(pieces, whole);
}

TEST(KeyStream, AppliedTwiceGivesTheTextBack) {
  std::vector<uint8_t> text(300);
  for (size_t i = 0; i < text.size(); ++i) text[i] = uint8_t(i * 7);
  std::vector<uint8_t> copy = text;
  KeyStream a, b;
  StartKeyStream(a, "Zebrolux");
  StartKeyStream(b, "Zebrolux");
  ApplyKeyStream(a, copy.data(), uint32_t(copy.size()));
  EXPECT_NE(copy, text);
  ApplyKeyStream(b, copy.data(), uint32_t(copy.size()));
  EXPECT_EQ(copy, text);
}

// A key longer than a stored string is cut to 255 characters, as the stored form holds no more.
TEST(KeyStream, KeyCutTo255Characters) {
  std::string long_key(300, 'k');
  EXPECT_EQ(Stream(long_key, 40), Stream(long_key.substr(0, 255), 40));
}

}  // namespace
