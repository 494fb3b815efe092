// The warnings of --check that catch what a reader would see as a fault of the issue: a text shorter
// than the viewer's screen, and a sub-menu title without the mark its neighbours carry.
#include <gtest/gtest.h>

#include <string>

#include "support/build_fixture.h"

namespace zebbuild {
namespace {

struct WarningCase {
  const char* name;
  std::string manifest_tail;  // items after the root menu's article
  std::string screen_row_4, screen_row_5;
  std::string expected;  // a warning the check must give, or "" for none
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class CheckWarnings : public testing::TestWithParam<WarningCase> {};

const std::string kSubMenu =
    "kind = \"menu\"\n[menu.left.menu]\nfirst_row = 3\nleft_x = 2\nleft_width = 20\n"
    "screen = \"menu.txt\"\n[[menu.left.menu.left]]\nkind = \"exit\"\n";

TEST_P(CheckWarnings, AreGivenWithoutStoppingTheBuild) {
  const WarningCase& c = GetParam();
  IssueFolder folder(std::string("warnings_") + c.name);
  std::string menu = "row 1\nrow 2\nrow 3\n" + c.screen_row_4 + "\n" + c.screen_row_5 + "\n";
  for (int row = 6; row <= 24; ++row) menu += "row " + std::to_string(row) + "\n";
  folder.Write("menu.txt", menu);
  folder.Write("short.txt", "Two rows\nonly.\n");
  std::string full;
  for (int row = 1; row <= 24; ++row) full += "article row " + std::to_string(row) + "\n";
  folder.Write("a.txt", full);  // the base issue's own article fills its screen
  Problems problems;
  EXPECT_EQ(folder.Build(std::string(kSmallIssue) + c.manifest_tail, problems, true), 0) << problems.Text();
  if (c.expected.empty()) {
    EXPECT_EQ(problems.Text(), "");
  } else {
    EXPECT_NE(problems.Text().find(": warning: " + c.expected), std::string::npos) << problems.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckWarnings,
    testing::Values(
        WarningCase{"short_article", "[[menu.left]]\nkind = \"article\"\nfile = \"short.txt\"\n", "row 4", "row 5",
                    "the root menu left item 2 has 2 rows, fewer than the 24 the viewer shows: give rows = 24"},
        WarningCase{"short_plain_article", "[[menu.left]]\nkind = \"plain_article\"\nfile = \"short.txt\"\n", "row 4",
                    "row 5", "the root menu left item 2 has 2 rows"},
        WarningCase{"padded_article", "[[menu.left]]\nkind = \"article\"\nfile = \"short.txt\"\nrows = 24\n", "row 4",
                    "row 5", ""},
        WarningCase{"short_section", "[[sections]]\ntitle = \"S\"\nfile = \"short.txt\"\n", "row 4", "row 5",
                    "section 1 has 2 rows"},
        WarningCase{"unmarked_sub_menu",
                    "[[menu.left]]\nlabel = \"News\"\n" + kSubMenu + "[[menu.left]]\nlabel = \"Letters\"\n" + kSubMenu,
                    " 2  News \xC2\xBB", " 3  Letters",
                    "the root menu: the title of 'Letters' opens a sub-menu but has no \xC2\xBB"},
        WarningCase{"every_sub_menu_marked",
                    "[[menu.left]]\nlabel = \"News\"\n" + kSubMenu + "[[menu.left]]\nlabel = \"Letters\"\n" + kSubMenu,
                    " 2  News \xC2\xBB", " 3  Letters \xC2\xBB", ""},
        WarningCase{"no_sub_menu_marked",
                    "[[menu.left]]\nlabel = \"News\"\n" + kSubMenu + "[[menu.left]]\nlabel = \"Letters\"\n" + kSubMenu,
                    " 2  News", " 3  Letters", ""}),
    [](const testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zebbuild
