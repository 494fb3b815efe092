#include <gtest/gtest.h>

#include <vector>

#include "program/bank/bank.h"

namespace {

constexpr pc::FarPtr kBuffer{0, 0x3000};

TEST(Unscramble, XorsWithTheKeyAndIsItsOwnInverse) {
  uint8_t* bytes = pc::Ptr(kBuffer);
  for (int i = 0; i < 300; ++i) bytes[i] = uint8_t(i);
  bytes[300] = 0x55;
  Unscramble(kBuffer, 300);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(bytes[i], uint8_t(i) ^ bank::kScrambleKey);
  EXPECT_EQ(bytes[300], 0x55);
  Unscramble(kBuffer, 300);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(bytes[i], uint8_t(i));
}

TEST(ExpandChars, CellsInPlaceFromTheEnd) {
  uint8_t* bytes = pc::Ptr(kBuffer);
  const std::string text = "Zebrolux: a character-only row of text, eighty characters long, like this one!!!";
  ASSERT_EQ(text.size(), 80u);
  for (size_t i = 0; i < 80; ++i) bytes[i] = uint8_t(text[i]);
  bytes[160] = 0x99;
  ExpandChars(kBuffer, 80, kCharAttribute);
  for (size_t i = 0; i < 80; ++i) {
    ASSERT_EQ(bytes[2 * i], uint8_t(text[i])) << i;
    ASSERT_EQ(bytes[2 * i + 1], 0x06) << i;
  }
  EXPECT_EQ(bytes[160], 0x99);
}

TEST(ExpandChars, NothingForZero) {
  uint8_t* bytes = pc::Ptr(kBuffer);
  bytes[0] = 'x';
  bytes[1] = 'y';
  ExpandChars(kBuffer, 0, 6);
  EXPECT_EQ(bytes[0], 'x');
  EXPECT_EQ(bytes[1], 'y');
}

}  // namespace
