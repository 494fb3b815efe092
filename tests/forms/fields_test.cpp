#include <gtest/gtest.h>

#include "program/forms/fields.h"
#include "program/forms/form_screen.h"
#include "support/reader_run.h"

namespace {

using namespace std::string_literals;

class Fields : public readertest::ReaderRun {
 protected:
  static constexpr int kColumn = 10, kRow = 5, kLength = 6;
  void Put(const std::string& text, uint8_t attribute) {
    for (int i = 0; i < kLength; ++i) {
      Cell(kColumn + i, kRow)[0] = uint8_t(text[size_t(i)]);
      Cell(kColumn + i, kRow)[1] = attribute;
    }
  }
  std::string Got() const {
    std::string text;
    for (int i = 0; i < kLength; ++i) text += char(Cell(kColumn + i, kRow)[0]);
    return text;
  }
  // Runs the field with the keys; the move it returned.
  int Edit(const std::string& keys, const std::function<int()>& field) {
    int move = 99;
    auto run = Run("wait 50ms\n" + keys + "\nwait 5s\n", [&] {
      pc::con::GotoXY(kColumn, kRow);
      move = field();
    });
    EXPECT_TRUE(run.returned) << keys;
    EXPECT_EQ(run.failures, "");
    return move;
  }
};

TEST_F(Fields, EditorsInsertDeleteAndStopWhenFull) {
  struct Case {
    FieldVariant variant;
    std::string before;
    const char* keys;
    std::string after;
  };
  const auto reader = FieldVariant::kReaderText, text = FieldVariant::kApplicationText,
             digits = FieldVariant::kApplicationDigits;
  const Case cases[] = {
      {reader, "______", "type \"ab\"\nkey Enter", "ab____"},
      {reader, "abc___", "key End\ntype \"d\"\nkey Enter", "abcd__"},
      {reader, "abcde_", "type \"x\"\nkey Enter", "xabcde"},
      {reader, "abcdef", "type \"x\"\nkey Enter", "abcdef"},
      {reader, "abc___", "key Del Enter", "bc____"},
      {reader, "abc___", "key End Backspace Enter", "ab____"},
      {reader, "ab____", "key Right Right Right Right Right Right Right Right\ntype \"x\"\nkey Enter", "ab____"},
      {reader, "a b __", "key End\ntype \"c\"\nkey Enter", "a bc _"},
      {reader, "ab____", "key Right Left Left Left\ntype \"z\"\nkey Enter", "zab___"},
      {text, "ab\0\0\0\0"s, "key End\ntype \"c\"\nkey Enter", "abc\0\0\0"s},
      {text, "ab____", "type \"x\"\nkey Enter", "ab____"},
      {text, "abc\0\0\0"s, "key Home Del Enter", "bc\0\0\0\0"s},
      {text, "\0\0\0\0\0\0"s, "type \"a b\"\nkey Enter", "a b\0\0\0"s},
      {digits, "\0\0\0\0\0\0"s, "type \"1a2 3\"\nkey Enter", "123\0\0\0"s},
  };
  for (const Case& c : cases) {
    Put(c.before, 0x08);
    EXPECT_EQ(Edit(c.keys, [&] { return EditField(kLength, c.variant); }), 1) << c.keys;
    EXPECT_EQ(Got(), c.after) << c.keys;
  }
}

TEST_F(Fields, DelLeavesTheVariantsEmptyCell) {
  Put("abc___", 0x07);
  Edit("key Del Enter", [] { return EditField(kLength, FieldVariant::kReaderText); });
  EXPECT_EQ(Cell(kColumn + kLength - 1, kRow)[0], 0x5F);
  EXPECT_EQ(Cell(kColumn + kLength - 1, kRow)[1], 0x08) << "a dark grey underscore";
  Put("abcdef", 0x0E);
  Edit("key Del Enter", [] { return EditField(kLength, FieldVariant::kApplicationText); });
  EXPECT_EQ(Cell(kColumn + kLength - 1, kRow)[0], 0x00);
  EXPECT_EQ(Cell(kColumn + kLength - 1, kRow)[1], 0x07);
}

TEST_F(Fields, KeysThatEndAField) {
  struct Case {
    const char* keys;
    int move;
  };
  // clang-format off
  const Case cases[] = {
      {"key Tab", 1}, {"key Enter", 1}, {"key Down", 1}, {"key Up", -1}, {"key Shift+Tab", -1},
      {"key Esc", 0}, {"key a F3 Esc", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    Put("______", 0x07);
    EXPECT_EQ(Edit(c.keys, [] { return EditField(kLength, FieldVariant::kReaderText); }), c.move) << c.keys;
    EXPECT_EQ(Edit(c.keys, ToggleBox), c.move) << c.keys;
    EXPECT_EQ(Edit(c.keys, PassField), c.move) << c.keys;
  }
}

TEST_F(Fields, SpaceTogglesABoxAndPassesAPassField) {
  Put("      ", 0x07);
  EXPECT_EQ(Edit("key Space", ToggleBox), 1);
  EXPECT_EQ(Cell(kColumn, kRow)[0], 0xFB);
  EXPECT_EQ(Cell(kColumn, kRow)[1], 0x0F);
  EXPECT_EQ(Edit("key Space", ToggleBox), 1);
  EXPECT_EQ(Cell(kColumn, kRow)[0], 0x00);
  EXPECT_EQ(Edit("key Space", PassField), 1);
  EXPECT_EQ(Cell(kColumn, kRow)[0], 0x00);
  EXPECT_EQ(Cell(kColumn, kRow)[1], 0x00) << "a pass field hides its cell";
}

}  // namespace
