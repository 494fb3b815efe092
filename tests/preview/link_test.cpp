// The preview's messages between builder and engine, and the build error the front ends draw.
#include <gtest/gtest.h>

#include "frontends/preview/error_overlay.h"
#include "frontends/preview/link_protocol.h"

namespace {

using frontends::preview::Message;

TEST(LinkProtocol, FieldsWithTabsNewlinesAndBackslashesComeThroughWhole) {
  std::string text = "issue.toml:12: a \\ b\n\tsecond line\n";
  std::string line = frontends::preview::FormatError(text);
  ASSERT_EQ(line.back(), '\n');
  // A raw newline inside the text would end the message early, so the only one allowed is the
  // terminator. It is cut off before parsing, as ParseMessage takes the line without it.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one message, one line";
  std::optional<Message> m = frontends::preview::ParseMessage(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kind, Message::kError);
  EXPECT_EQ(m->text, text);

  line = frontends::preview::FormatReload("2/5+@3.0", "/tmp/a b\tc/build-2", "0,3");
  m = frontends::preview::ParseMessage(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kind, Message::kReload);
  EXPECT_EQ(m->note, "2/5+@3.0");
  EXPECT_EQ(m->path, "/tmp/a b\tc/build-2");
  EXPECT_TRUE(m->TuneChanged(3));
  EXPECT_TRUE(m->TuneChanged(0));
  EXPECT_FALSE(m->TuneChanged(1));
  // 30 is made of digits that both occur in "0,3", so the list has to be compared number by
  // number, not searched as text.
  EXPECT_FALSE(m->TuneChanged(30));
}

TEST(LinkProtocol, RefusesLinesThatAreNoMessage) {
  // The cases are nothing at all, too few fields, an unknown kind and too many fields: a reload
  // carries three, an error one.
  for (const char* line : {"", "reload", "reload\ta\tb", "place", "hello\tworld", "error\ta\tb"})
    EXPECT_FALSE(frontends::preview::ParseMessage(line)) << line;
}

TEST(ErrorOverlay, CutsLongLinesAndSaysHowManyMoreThereWere) {
  // At width 4 the text makes nine rows: three from the first line, two from "short" and four
  // digits. Only five fit, so four are shown and the last row goes to the note about the rest,
  // itself cut to four characters.
  std::vector<std::string> lines = frontends::preview::OverlayLines("abcdefghij\nshort\n1\n2\n3\n4\n", 4, 5);
  std::vector<std::string> expected = {"abcd", "efgh", "ij", "shor", "... "};
  EXPECT_EQ(lines, expected);
  // Cut by characters, not bytes: the box has room for what it shows.
  lines = frontends::preview::OverlayLines("»»»»»", 4, 3);
  // Each » takes two bytes in UTF-8, so a cut after four bytes would leave only two of them in a
  // row.
  expected = {"»»»»", "»"};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(frontends::preview::OverlayLines("", 80, 25).empty());
}

}  // namespace

namespace {

TEST(ErrorOverlay, DrawsTheErrorInABoxOverTheTopOfTheFrameAndLeavesTheRest) {
  pc::vga::Frame frame;
  frame.width = 720;
  frame.height = 400;
  // The fill differs from the box's red and the glyphs' white, so any pixel left uncovered shows
  // up in the counts.
  frame.pixels.assign(size_t(frame.width * frame.height), 0x123456);
  frontends::preview::DrawErrorOverlay(frame, "issue.toml:3: bad\nsecond\n");
  auto at = [&](int x, int y) { return frame.pixels[size_t(y * frame.width + x)]; };
  // Two lines of 16 rows and a margin: the box, with white glyph dots in it; below it the picture.
  int lit = 0, box = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < frame.width; ++x) {
      lit += at(x, y) == 0xFFFFFF;
      box += at(x, y) == 0xAA0000;
    }
  EXPECT_GT(lit, 100);
  // Each pixel of the first 40 rows, 28800 in all, must be one of the two overlay colours; 40 is
  // two text rows of 16 and 8 of margin.
  EXPECT_EQ(lit + box, 40 * frame.width) << "the box covers whole rows";
  for (int x = 0; x < frame.width; ++x) EXPECT_EQ(at(x, 41), 0x123456u);
  std::vector<uint32_t> before = frame.pixels;
  frontends::preview::DrawErrorOverlay(frame, "");
  EXPECT_EQ(frame.pixels, before) << "no error, nothing drawn";
}

TEST(ErrorOverlay, OverTheTerminalTheTopRowsCarryTheText) {
  frontends::terminal::Screen screen = frontends::terminal::BlankScreen(20, 5);
  frontends::preview::DrawErrorOverlay(screen, "a.txt:1: no\n");
  std::u32string row;
  // The message is eleven characters long and starts in column 0, without a margin.
  for (int c = 0; c < 11; ++c) row += screen.At(c, 0).ch;
  EXPECT_EQ(row, U"a.txt:1: no");
  // One line of text colours one row only; the row below keeps the blank screen's background.
  EXPECT_NE(screen.At(0, 0).bg, screen.At(0, 1).bg);
}

}  // namespace
