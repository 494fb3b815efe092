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
  EXPECT_FALSE(m->TuneChanged(30));
}

TEST(LinkProtocol, RefusesLinesThatAreNoMessage) {
  for (const char* line : {"", "reload", "reload\ta\tb", "place", "hello\tworld", "error\ta\tb"})
    EXPECT_FALSE(frontends::preview::ParseMessage(line)) << line;
}

TEST(ErrorOverlay, CutsLongLinesAndSaysHowManyMoreThereWere) {
  std::vector<std::string> lines = frontends::preview::OverlayLines("abcdefghij\nshort\n1\n2\n3\n4\n", 4, 5);
  std::vector<std::string> expected = {"abcd", "efgh", "ij", "shor", "... "};
  EXPECT_EQ(lines, expected);
  // Cut by characters, not bytes: the box has room for what it shows.
  lines = frontends::preview::OverlayLines("»»»»»", 4, 3);
  expected = {"»»»»", "»"};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(frontends::preview::OverlayLines("", 80, 25).empty());
}

}  // namespace
