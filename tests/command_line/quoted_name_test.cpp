// A host file name in a message: nothing in it may reach the terminal as a command.
#include <gtest/gtest.h>

#include "pc/host/quoted_name.h"

namespace {

TEST(QuotedName, ControlsAndBrokenUtf8BecomeVisibleEscapesAndPrintableTextStays) {
  struct Case {
    std::string name, shown;
  } cases[] = {
      {"ZEB-29", "ZEB-29"},
      {"my issue.zeb", "my issue.zeb"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},  // a title change
      {"a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},       // a forged second line
      {"del\x7f", "del\\x7f"},
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},                                          // C1 CSI, which many terminals obey
      {"caf\xc3\xa9 \xe2\x94\x80", "caf\xc3\xa9 \xe2\x94\x80"},  // UTF-8 letters and box drawing stay
      {"cut\xc3", "cut\\xc3"},                                   // a sequence broken off
      {"\xc0\xaf", "\\xc0\\xaf"},                                // an overlong slash
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                       // a surrogate
      {"back\\x1b", "back\\\\x1b"},                              // the quoting itself cannot be forged
  };
  for (const Case& c : cases) EXPECT_EQ(pc::host::QuotedName(c.name), c.shown) << c.shown;
}

TEST(QuotedName, NoByteBelowSpaceSurvivesAnyInput) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += char(b);
  for (char c : pc::host::QuotedName(every)) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
}

}  // namespace
