/*
 * Checks how code page 437 output becomes UTF-8, and that a CR ending one write is held until the
 * next write or Finish shows whether an LF follows.
 */
#include "frontends/terminal/host_text.h"

#include <gtest/gtest.h>

namespace {

using frontends::terminal::HostText;

TEST(HostText, CodePageBecomesUtf8AndOnlyLineControlsStayControls) {
  HostText text;
  EXPECT_EQ(text.Convert("caf\x82 \xC9\xCD\xBB\r\n"), "caf\xc3\xa9 \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\n");
  EXPECT_EQ(text.Convert("a\tb\x07\x08"), "a\tb•◘");
  // Esc, BEL and DEL become visible characters, so the sequences around them arrive as plain text.
  EXPECT_EQ(text.Convert("\x1B]0;PWN\x07\x1B[2J\x7F"), "←]0;PWN•←[2J⌂");
  EXPECT_EQ(text.Finish(), "");
}

TEST(HostText, LineEndSplitAcrossWrites) {
  HostText text;
  EXPECT_EQ(text.Convert("one\r"), "one");
  EXPECT_EQ(text.Convert("\ntwo\r"), "\ntwo");
  EXPECT_EQ(text.Convert("x"), "\rx") << "a CR alone is kept";
  EXPECT_EQ(text.Convert("end\r"), "end");
  EXPECT_EQ(text.Finish(), "\r");
}

}  // namespace
