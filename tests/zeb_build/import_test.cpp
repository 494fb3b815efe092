// The importers: ANSI art, raw screens and UTF-8 text into 160-byte rows of (character, attribute).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zeb-build/screen_import.h"

namespace zebbuild {
namespace {

uint8_t Char(const TextScreen& s, int row, int col) { return s.cells[size_t(row) * 160 + size_t(col) * 2]; }
uint8_t Attr(const TextScreen& s, int row, int col) { return s.cells[size_t(row) * 160 + size_t(col) * 2 + 1]; }

std::string SauceRecord(uint8_t data_type, uint8_t file_type, uint16_t width, uint16_t rows, uint8_t comments,
                        uint8_t flags) {
  std::string r = "SAUCE00";
  r += std::string(35, ' ') + std::string(20, ' ') + std::string(20, ' ') + "20261222";
  r += std::string(4, '\0');
  r += char(data_type);
  r += char(file_type);
  r += char(width & 0xFF);
  r += char(width >> 8);
  r += char(rows & 0xFF);
  r += char(rows >> 8);
  r += std::string(4, '\0');
  r += char(comments);
  r += char(flags);
  r += std::string(22, '\0');
  return r;
}

TEST(AnsiImport, ColoursBrightBlinkAndReset) {
  Problems problems;
  // Red on blue, then bright, then blinking yellow on cyan, then reset.
  TextScreen s = ImportAnsi("\x1b[31;44mA\x1b[1mB\x1b[0;5;33;46mC\x1b[0mD\x1b[91mE\x1b[7mF", "t.ans", problems);
  ASSERT_EQ(s.Rows(), 1);
  EXPECT_EQ(Char(s, 0, 0), 'A');
  EXPECT_EQ(Attr(s, 0, 0), 0x14);  // red is bit 2, blue background bit 4
  EXPECT_EQ(Attr(s, 0, 1), 0x1C);
  EXPECT_EQ(Attr(s, 0, 2), 0xB6);  // blink, cyan background, brown
  EXPECT_EQ(Attr(s, 0, 3), 0x07);
  EXPECT_EQ(Attr(s, 0, 4), 0x0C);  // the aixterm bright red
  EXPECT_EQ(Attr(s, 0, 5), 0x48);  // reversed: red behind black; the intensity stays with the letters
  EXPECT_EQ(Char(s, 0, 6), ' ');
  EXPECT_EQ(Attr(s, 0, 6), 0x07);
  EXPECT_FALSE(problems.Failed());
}

TEST(AnsiImport, CursorMovesAndPositions) {
  Problems problems;
  TextScreen s = ImportAnsi("ab\x1b[3;10HX\x1b[2AY\x1b[5CZ\x1b[3DW\x1b[sQ\x1b[2;1H\x1b[uR\x1b[HS", "t.ans", problems);
  ASSERT_EQ(s.Rows(), 3);
  EXPECT_EQ(Char(s, 0, 0), 'S');  // home
  EXPECT_EQ(Char(s, 0, 1), 'b');
  EXPECT_EQ(Char(s, 2, 9), 'X');
  EXPECT_EQ(Char(s, 0, 10), 'Y');  // up two rows, clamped at the top never reached
  EXPECT_EQ(Char(s, 0, 16), 'Z');
  EXPECT_EQ(Char(s, 0, 14), 'W');
  EXPECT_EQ(Char(s, 0, 15), 'R');  // restored to the saved position, over the Q
}

TEST(AnsiImport, WrapsAtEightyColumnsAndHonoursCrLf) {
  Problems problems;
  std::string art(80, 'x');
  art += "y\r\nz\n\tt";
  TextScreen s = ImportAnsi(art, "t.ans", problems);
  ASSERT_EQ(s.Rows(), 4);
  EXPECT_EQ(Char(s, 0, 79), 'x');
  EXPECT_EQ(Char(s, 1, 0), 'y');  // the 81st character starts the second row
  EXPECT_EQ(Char(s, 2, 0), 'z');
  EXPECT_EQ(Char(s, 3, 8), 't');  // a tab to the next multiple of 8
  EXPECT_EQ(Char(s, 3, 0), ' ');
}

TEST(AnsiImport, EraseUsesTheCurrentColours) {
  Problems problems;
  TextScreen s = ImportAnsi("abc\x1b[1G\x1b[44m\x1b[K", "t.ans", problems);
  // 'G' is not a move the art programs write; the erase runs from where the cursor stands.
  ASSERT_EQ(s.Rows(), 1);
  EXPECT_EQ(Char(s, 0, 2), 'c');
  EXPECT_EQ(Char(s, 0, 3), ' ');
  EXPECT_EQ(Attr(s, 0, 3), 0x17);
  EXPECT_EQ(Attr(s, 0, 79), 0x17);
}

TEST(AnsiImport, ModeAndUnknownSequencesLeaveNoTrace) {
  Problems problems;
  // Line wrap and iCE mode switches, a 24-bit colour extension, a cursor report request.
  TextScreen s = ImportAnsi("\x1b[=7h\x1b[?33hA\x1b[1;255;0;0tB\x1b[6nC", "t.ans", problems);
  ASSERT_EQ(s.Rows(), 1);
  EXPECT_EQ(Char(s, 0, 0), 'A');
  EXPECT_EQ(Char(s, 0, 1), 'B');
  EXPECT_EQ(Char(s, 0, 2), 'C');
  EXPECT_EQ(Char(s, 0, 3), ' ');
  EXPECT_FALSE(problems.Failed());
}

TEST(AnsiImport, StripsSauceCommentsAndEndOfFile) {
  Problems problems;
  std::string comment = "COMNT" + std::string(64, 'c');
  std::string art =
      std::string("hi") + "\x1a" + "junk the drawing program kept" + comment + SauceRecord(1, 1, 80, 3, 1, 0);
  TextScreen s = ImportAnsi(art, "t.ans", problems);
  ASSERT_EQ(s.Rows(), 3);  // the record's height pads the art
  EXPECT_EQ(Char(s, 0, 0), 'h');
  EXPECT_EQ(Char(s, 0, 1), 'i');
  EXPECT_EQ(Char(s, 0, 2), ' ');
  EXPECT_EQ(Char(s, 2, 0), ' ');
  EXPECT_FALSE(problems.Failed());
}

TEST(AnsiImport, SauceWidthSetsTheWrapColumn) {
  Problems problems;
  TextScreen s = ImportAnsi(std::string(45, 'a') + "\x1a" + SauceRecord(1, 1, 40, 0, 0, 0), "t.ans", problems);
  ASSERT_EQ(s.Rows(), 2);
  EXPECT_EQ(Char(s, 0, 39), 'a');
  EXPECT_EQ(Char(s, 0, 40), ' ');
  EXPECT_EQ(Char(s, 1, 4), 'a');
  EXPECT_EQ(Char(s, 1, 5), ' ');

  Problems wide;
  ImportAnsi("a\x1a" + SauceRecord(1, 1, 132, 0, 0, 0), "wide.ans", wide);
  ASSERT_TRUE(wide.Failed());
  EXPECT_NE(wide.Text().find("wide.ans: the art is 132 columns wide"), std::string::npos) << wide.Text();
}

// Art made for today's terminals: 256 and 24-bit colours come out in the nearest text colour, with a
// warning; control strings such as hyperlinks are never drawn; sequences DOS never knew are reported.
TEST(AnsiImport, DeepColoursControlStringsAndUnknownSequences) {
  struct Case {
    const char* name;
    std::string art;
    std::string chars;
    std::vector<uint8_t> attributes;
    const char* warning;  // nullptr: none
  };
  const Case cases[] = {
      {"256 foreground",
       "\x1b[38;5;203mR\x1b[38;5;63mB\x1b[38;5;2mg\x1b[38;5;250mw",
       "RBgw",
       {0x0C, 0x09, 0x02, 0x07},
       "4 colour codes of 256 or 24-bit colour"},
      {"256 background", "\x1b[48;5;17;38;5;226mX", "X", {0x1E}, "2 colour codes"},
      {"24-bit", "\x1b[38;2;250;250;250;48;2;170;0;0mW\x1b[0mn", "Wn", {0x4F, 0x07}, "2 colour codes"},
      {"PabloDraw 24-bit", "\x1b[1;0;170;0tG", "G", {0x02}, "1 colour codes"},
      {"hyperlink", "\x1b]8;;https://example.org\x07link\x1b]8;;\x07!", "link!", {7, 7, 7, 7, 7}, nullptr},
      {"string ended by ST", "\x1bPq#0;2;0;0;0\x1b\\ok", "ok", {0x07, 0x07}, nullptr},
      {"unknown",
       "a\x1b[5Sb\x1b"
       "7c",
       "abc",
       {0x07, 0x07, 0x07},
       "2 escape sequences the DOS console does not know"},
  };
  for (const Case& c : cases) {
    Problems problems;
    TextScreen s = ImportAnsi(c.art, "t.ans", problems);
    ASSERT_EQ(s.Rows(), 1) << c.name << problems.Text();
    for (size_t i = 0; i < c.chars.size(); ++i) {
      EXPECT_EQ(Char(s, 0, int(i)), uint8_t(c.chars[i])) << c.name << " " << i;
      EXPECT_EQ(Attr(s, 0, int(i)), c.attributes[i]) << c.name << " " << i;
    }
    EXPECT_EQ(Char(s, 0, int(c.chars.size())), ' ') << c.name;
    EXPECT_FALSE(problems.Failed()) << c.name;
    if (c.warning) EXPECT_NE(problems.Text().find(c.warning), std::string::npos) << c.name << problems.Text();
    else EXPECT_EQ(problems.Text(), "") << c.name;
    if (c.warning) {
      Problems strict;
      strict.SetStrict(true);
      ImportAnsi(c.art, "t.ans", strict);
      EXPECT_TRUE(strict.Failed()) << c.name << ": --strict makes the warning an error";
    }
  }
}

TEST(AnsiImport, IceColoursWarnAboutBlinkingBackgrounds) {
  Problems problems;
  ImportAnsi("\x1b[5;41mX\x1a" + SauceRecord(1, 1, 80, 0, 0, 1), "ice.ans", problems);
  EXPECT_FALSE(problems.Failed());
  ASSERT_EQ(problems.Lines().size(), 1u);
  EXPECT_NE(problems.Lines()[0].find("ice.ans: warning: drawn with iCE colours: 1 cells"), std::string::npos);

  Problems plain;
  ImportAnsi("\x1b[5;41mX", "blink.ans", plain);
  EXPECT_TRUE(plain.Lines().empty());
}

TEST(AnsiImport, UnfinishedEscapeNamesItsLine) {
  Problems problems;
  ImportAnsi("one\r\ntwo\r\n\x1b[3", "cut.ans", problems);
  EXPECT_NE(problems.Text().find("cut.ans:3: the art ends inside an escape sequence"), std::string::npos)
      << problems.Text();
}

TEST(AnsiImport, ArtLongerThanTheViewerHoldsIsRefusedWithoutGrowing) {
  std::string art;
  for (int i = 0; i < 1000; ++i) art += "\x1b[9999B\x1b[K";  // 14 KB that would reach ten million rows
  Problems problems;
  TextScreen screen = ImportAnsi(art, "tall.ans", problems);
  EXPECT_TRUE(problems.Failed());
  EXPECT_NE(problems.Text().find("tall.ans: the art reaches past row 2003"), std::string::npos) << problems.Text();
  EXPECT_LE(screen.Rows(), 2003);

  Problems fits;
  TextScreen last_row = ImportAnsi("\x1b[2003;1Hx", "fits.ans", fits);
  EXPECT_FALSE(fits.Failed()) << fits.Text();
  EXPECT_EQ(last_row.Rows(), 2003);
  EXPECT_EQ(Char(last_row, 2002, 0), 'x');

  Problems tall_sauce;
  TextScreen sauced = ImportAnsi("x" + SauceRecord(1, 1, 80, 65535, 0, 0), "sauce.ans", tall_sauce);
  EXPECT_NE(tall_sauce.Text().find("sauce.ans: the SAUCE record gives 65535 rows"), std::string::npos)
      << tall_sauce.Text();
  EXPECT_LE(sauced.Rows(), 2003);
}

TEST(BinImport, RowsOf160BytesAndSauceWidth) {
  Problems problems;
  std::string row;
  for (int c = 0; c < 80; ++c) row += std::string{char('A' + c % 26), char(0x1E)};
  TextScreen s = ImportBin(row + row, "s.bin", problems);
  ASSERT_EQ(s.Rows(), 2);
  EXPECT_EQ(Char(s, 1, 27), 'B');
  EXPECT_EQ(Attr(s, 1, 27), 0x1E);

  // A 40-column binary text: each row is padded out to 80.
  std::string narrow = std::string(80, '\x41') + "\x1a" + SauceRecord(5, 20, 0, 0, 0, 0);
  Problems p2;
  TextScreen n = ImportBin(narrow, "n.bin", p2);
  ASSERT_EQ(n.Rows(), 1);
  EXPECT_EQ(Char(n, 0, 39), 0x41);
  EXPECT_EQ(Char(n, 0, 40), ' ');

  // 1Ah is an ordinary character or attribute inside a binary screen.
  std::string with_eof_byte = row;
  with_eof_byte[10] = '\x1a';
  with_eof_byte[11] = '\x1a';
  Problems p4;
  TextScreen e = ImportBin(with_eof_byte + row, "e.bin", p4);
  ASSERT_EQ(e.Rows(), 2) << p4.Text();
  EXPECT_EQ(Char(e, 0, 5), 0x1A);
  EXPECT_EQ(Attr(e, 0, 5), 0x1A);

  Problems p3;
  ImportBin(std::string(161, 'x'), "odd.bin", p3);
  EXPECT_NE(p3.Text().find("odd.bin: holds 161 bytes, not whole rows of 160"), std::string::npos) << p3.Text();
}

TEST(TextImport, LinesBecomeRowsInTheGivenAttribute) {
  Problems problems;
  TextScreen s = ImportUtf8Text("\xEF\xBB\xBFHello\r\n\tworld\n\nend", "a.txt", 0x1F, problems);
  ASSERT_EQ(s.Rows(), 4);
  EXPECT_EQ(Char(s, 0, 0), 'H');
  EXPECT_EQ(Attr(s, 0, 0), 0x1F);
  EXPECT_EQ(Attr(s, 0, 79), 0x1F);
  EXPECT_EQ(Char(s, 1, 8), 'w');
  EXPECT_EQ(Char(s, 2, 0), ' ');
  EXPECT_EQ(Char(s, 3, 2), 'd');
  EXPECT_FALSE(problems.Failed());
}

TEST(TextImport, CodePage437CharactersConvert) {
  Problems problems;
  TextScreen s = ImportUtf8Text("\xE2\x95\x94\xE2\x95\x90 \xC3\xA9\xE2\x96\x88", "box.txt", 7, problems);
  ASSERT_FALSE(problems.Failed()) << problems.Text();
  ASSERT_EQ(s.Rows(), 1);
  EXPECT_EQ(Char(s, 0, 0), 0xC9);  // ╔
  EXPECT_EQ(Char(s, 0, 1), 0xCD);  // ═
  EXPECT_EQ(Char(s, 0, 3), 0x82);  // é
  EXPECT_EQ(Char(s, 0, 4), 0xDB);  // █
}

TEST(TextImport, EveryUnmappableCharacterNamesLineAndColumn) {
  Problems problems;
  // A euro sign on line 2, column 5, and a snowman on line 3, column 1, after a line that is fine.
  ImportUtf8Text("first line\nabc \xE2\x82\xAC and more\n\xE2\x98\x83\n", "bad.txt", 7, problems);
  ASSERT_EQ(problems.ErrorCount(), 2u) << problems.Text();
  EXPECT_NE(problems.Lines()[0].find("bad.txt:2:5: '\xE2\x82\xAC' (U+20AC) has no form in code page 437"),
            std::string::npos)
      << problems.Text();
  EXPECT_NE(problems.Lines()[1].find("bad.txt:3:1: "), std::string::npos) << problems.Text();
}

TEST(TextImport, OverlongLinesAndControlCharactersAreErrors) {
  Problems problems;
  ImportUtf8Text(std::string(81, 'x') + "\nok\nbell\x07 here\n", "long.txt", 7, problems);
  ASSERT_EQ(problems.ErrorCount(), 2u) << problems.Text();
  EXPECT_NE(problems.Lines()[0].find("long.txt:1:81: the line is 81 characters long"), std::string::npos);
  EXPECT_NE(problems.Lines()[1].find("long.txt:3:5: control character 7"), std::string::npos);
}

}  // namespace
}  // namespace zebbuild
