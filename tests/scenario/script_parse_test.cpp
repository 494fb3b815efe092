// What the script reader accepts, beside the errors the end-to-end runs show.
#include <gtest/gtest.h>

#include "frontends/scenario/script.h"

namespace {
using frontends::scenario::Command;
using frontends::scenario::Op;
using frontends::scenario::ParseScript;

std::vector<Command> Parse(const std::string& text) {
  std::string error;
  auto commands = ParseScript(text, error);
  EXPECT_TRUE(commands) << error;
  return commands ? *commands : std::vector<Command>{};
}

TEST(ScriptParse, DurationsStringsAndOptionalTails) {
  auto c = Parse(
      "# comment line\n"
      "\n"
      "wait 250ms   # trailing comment\n"
      "wait 2s\n"
      "wait 3f\n"
      "until text \"say \\\"hi\\\" \\\\ # not a comment\" within 5s\n"
      "until mode 13h\n"
      "expect file OUT.TXT contains \"caf\xc3\xa9\"\n"
      "expect file \"two words.txt\"\n"
      "mouse -5 +7\n");
  ASSERT_EQ(c.size(), 8u);
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[0].duration.amount, 250u);
  EXPECT_FALSE(c[0].duration.frames);
  EXPECT_EQ(c[1].duration.amount, 2000u);
  EXPECT_TRUE(c[2].duration.frames);
  EXPECT_EQ(c[2].duration.amount, 3u);
  EXPECT_EQ(c[3].op, Op::kUntilText);
  EXPECT_EQ(c[3].text, "say \"hi\" \\ # not a comment");
  EXPECT_EQ(c[3].duration.amount, 5000u);
  EXPECT_EQ(c[4].mode, pc::vga::DisplayMode::kMode13h);
  EXPECT_EQ(c[4].duration.amount, 60000u);  // the default limit
  EXPECT_TRUE(c[5].has_contains);
  EXPECT_EQ(c[5].text, "caf\x82");  // code page 437
  EXPECT_EQ(c[6].path, "two words.txt");
  EXPECT_FALSE(c[6].has_contains);
  EXPECT_EQ(c[7].x, -5);
  EXPECT_EQ(c[7].y, 7);
}

TEST(ScriptParse, ModifiersGoDownWithTheirKey) {
  auto c = Parse("key Shift+Tab Ctrl+Alt+Del Pause a\n");
  ASSERT_EQ(c.size(), 1u);
  ASSERT_EQ(c[0].presses.size(), 4u);
  EXPECT_EQ(c[0].presses[0].modifiers.size(), 1u);
  EXPECT_EQ(c[0].presses[0].modifiers[0].code, 0x2A);  // left Shift
  EXPECT_EQ(c[0].presses[0].key, *pc::keyboard::KeyByName("Tab"));
  EXPECT_EQ(c[0].presses[1].modifiers.size(), 2u);
  EXPECT_TRUE(c[0].presses[2].pause);
  EXPECT_TRUE(c[0].presses[3].modifiers.empty());
}

TEST(ScriptParse, TypedCapitalsHoldShift) {
  auto c = Parse("type \"aA\"\n");
  ASSERT_EQ(c.size(), 1u);
  ASSERT_EQ(c[0].presses.size(), 2u);
  EXPECT_TRUE(c[0].presses[0].modifiers.empty());
  EXPECT_EQ(c[0].presses[1].modifiers.size(), 1u);
  EXPECT_EQ(c[0].presses[0].key, c[0].presses[1].key);
}

TEST(ScriptParse, CharactersOutsideTheCodePageAreRejected) {
  std::string error;
  EXPECT_FALSE(ParseScript("wait 1s\nexpect text \"\xe2\x82\xac\"\n", error));  // the euro sign
  EXPECT_EQ(error.rfind("scenario:2: ", 0), 0u) << error;
}

}  // namespace
