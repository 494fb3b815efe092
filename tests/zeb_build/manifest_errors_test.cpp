// Every check of what the engine relies on, each a broken manifest and the FILE:LINE: text it must give.
#include <gtest/gtest.h>

#include <string>

#include "support/build_fixture.h"
#include "tools/zeb-build/manifest_fields.h"

namespace zebbuild {
namespace {

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string Items(const char* side, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string("[[menu.") + side + "]]\nkind = \"search\"\n";
  return out;
}

struct BrokenCase {
  const char* name;
  std::string manifest;
  std::string expected;  // the problem line, after "issue.toml:"
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class ManifestErrors : public testing::TestWithParam<BrokenCase> {};

TEST_P(ManifestErrors, AreReportedWithFileAndLine) {
  IssueFolder folder(std::string("errors_") + GetParam().name);
  std::string big;
  for (int i = 0; i < 2003; ++i) big += "line\n";
  folder.Write("big.txt", big);
  std::string rows;
  for (int i = 0; i < 25; ++i) rows += "bye\n";
  folder.Write("bye.txt", rows);
  Problems problems;
  EXPECT_EQ(folder.Build(GetParam().manifest, problems), 1);
  std::string expected = folder.Path("issue.toml") + ":" + GetParam().expected;
  EXPECT_NE(problems.Text().find(expected), std::string::npos) << "expected: " << expected << "\ngot:\n"
                                                               << problems.Text();
  EXPECT_FALSE(std::filesystem::exists(folder.Path("issue")));
}

const std::string kBase = kSmallIssue;

INSTANTIATE_TEST_SUITE_P(
    Table, ManifestErrors,
    testing::Values(
        BrokenCase{"name_too_long", Replace(kBase, "name = \"T\"", "name = \"TOOLONGNAME\""),
                   "2: the issue name \"TOOLONGNAME\" is 11 characters long; the field holds 8: shorten it"},
        BrokenCase{"title_too_long", Replace(kBase, "\"TEST\"", "\"A TITLE OF TWENTY ONE\""),
                   "3: the title text \"A TITLE OF TWENTY ONE\" is 21 characters long; the field holds 20"},
        BrokenCase{"unknown_key", Replace(kBase, "title =", "titel ="),
                   "3: unknown key 'titel' in [issue]: did you mean 'title'?"},
        BrokenCase{"unknown_item_key", Replace(kBase, "file = \"a.txt\"", "fiel = \"a.txt\""),
                   "11: unknown key 'fiel' in the root menu left item 1: did you mean 'file'?"},
        BrokenCase{"unknown_table", kBase + "[extras]\nx = 1\n", "12: unknown key 'extras' in the manifest: remove it"},
        BrokenCase{"too_many_items",
                   Replace(kBase, "first_row = 3", "first_row = 2") + Items("left", 12) + Items("right", 21),
                   "4: the root menu has 34 items; a menu holds at most 32"},
        BrokenCase{"two_columns_left",
                   Replace(kBase, "left_width = 20", "left_width = 20\nright_x = 40\nright_width = 20") +
                       Items("left", 9) + Items("right", 1),
                   "11: the root menu has 10 items in its left column; beside a right column it holds at most 9"},
        BrokenCase{"stage_overflow", Replace(kBase, "a.txt", "big.txt"),
                   "11: the root menu left item 1 is 320480 bytes and would take 320640 bytes of the 320512-byte "
                   "text stage: split it into two articles"},
        BrokenCase{"missing_file", Replace(kBase, "a.txt", "nope.txt"), "11: cannot read 'nope.txt'"},
        BrokenCase{"name_part_too_long", Replace(kBase, "a.txt", std::string(300, 'n') + ".txt"),
                   "11: cannot read '" + std::string(300, 'n') + ".txt' (File name too long"},
        BrokenCase{"missing_screen", Replace(kBase, "menu.txt", "menu.ans"), "8: cannot read 'menu.ans'"},
        BrokenCase{"kind_out_of_range", Replace(kBase, "kind = \"article\"", "kind = 14"),
                   "10: item kind 14 is out of range: kinds are 0 to 13 and 127"},
        BrokenCase{"kind_unknown", Replace(kBase, "kind = \"article\"", "kind = \"articel\""),
                   "10: unknown item kind \"articel\""},
        BrokenCase{"column_past_80", Replace(kBase, "left_x = 2", "left_x = 70"),
                   "6: the root menu: a column at x 70 with width 20 runs past column 80"},
        BrokenCase{"first_row_zero", Replace(kBase, "first_row = 3", "first_row = 1"),
                   "5: first_row = 1 is out of range: it must be 2 to 25"},
        BrokenCase{"rows_past_ticker", Replace(kBase, "first_row = 3", "first_row = 25\nticker = [\"hello\"]"),
                   "5: the root menu's items run from row 25 to row 25, past row 24 (row 25 is the ticker's)"},
        BrokenCase{
            "overlapping_columns",
            Replace(kBase, "left_width = 20", "left_width = 20\nright_x = 10\nright_width = 20") + Items("right", 1),
            "8: the root menu: the right column (x 10) overlaps the left one (columns 2 to 21)"},
        BrokenCase{"wrong_type", Replace(kBase, "left_x = 2", "left_x = \"2\""),
                   "6: left_x must be a whole number, not a string"},
        BrokenCase{"lower_case_password",
                   Replace(kBase, "kind = \"article\"\nfile = \"a.txt\"",
                           "kind = \"locked_menu\"\npassword = \"zebra\"\n[menu.left.menu]\nfirst_row = 3\n"
                           "left_x = 2\nleft_width = 20\nscreen = \"menu.txt\"\n[[menu.left.menu.left]]\n"
                           "kind = \"exit\""),
                   "11: the password has lower-case letters"},
        BrokenCase{"password_too_long",
                   Replace(kBase, "kind = \"article\"\nfile = \"a.txt\"",
                           "kind = \"game\"\npassword = \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\""),
                   "11: password \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\" is 26 characters long; the field holds 24"},
        BrokenCase{"meaningless_key", Replace(kBase, "file = \"a.txt\"", "file = \"a.txt\"\nkey = \"K\""),
                   "12: key has no meaning for the root menu left item 1 (article): remove it"},
        BrokenCase{"ticker_too_long",
                   Replace(kBase, "first_row = 3", "first_row = 3\nticker = [\"" + std::string(256, 'x') + "\"]"),
                   "6: a ticker message holds 1 to 255 characters, this one has 256"},
        BrokenCase{"exit_text_rows", Replace(kBase, "title = \"TEST\"", "title = \"TEST\"\nexit_text = \"bye.txt\""),
                   "4: the exit text has 25 rows; it shows at most 24"},
        BrokenCase{
            "rows_option",
            Replace(kBase, "title = \"TEST\"", "title = \"TEST\"\nexit_text = { file = \"menu.txt\", rows = 21 }"),
            "4: '"
            "menu.txt' has 24 rows, more than rows = 21"},
        BrokenCase{"tune_number", kBase + "[music]\nopening = 2\n", "13: opening = 2 names no tune: there are 0"},
        BrokenCase{"section_entry_name",
                   kBase + "[[sections]]\ntitle = \"S\"\nfile = \"a.txt\"\nentries = [{ name = \"THIRTEEN CHARS\", "
                           "row = 1 }]\n",
                   "15: the entry name \"THIRTEEN CHARS\" is 14 characters long; the field holds 12"},
        BrokenCase{"font_count", kBase + "[fonts]\nfiles = [\"a.txt\"]\n",
                   "13: there are 1 fonts; the options menu offers 12"},
        BrokenCase{"syntax", Replace(kBase, "left_x = 2", "left_x = = 2"), "6: "}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST(ManifestErrorsAll, EveryProblemIsReportedNotOnlyTheFirst) {
  IssueFolder folder("errors_all");
  std::string manifest =
      Replace(Replace(Replace(kSmallIssue, "name = \"T\"", "name = \"TOOLONGNAME\""), "left_x = 2", "left_y = 2"),
              "a.txt", "gone.txt");
  Problems problems;
  EXPECT_EQ(folder.Build(manifest, problems), 1);
  std::string text = problems.Text();
  std::string manifest_path = folder.Path("issue.toml");
  EXPECT_NE(text.find(manifest_path + ":2: the issue name"), std::string::npos) << text;
  EXPECT_NE(text.find(manifest_path + ":6: unknown key 'left_y'"), std::string::npos) << text;
  EXPECT_NE(text.find(manifest_path + ":4: the root menu needs left_x"), std::string::npos) << text;
  EXPECT_NE(text.find(manifest_path + ":11: cannot read 'gone.txt'"), std::string::npos) << text;
}

TEST(ManifestErrorsAll, ImportedFilesNameTheirOwnLines) {
  IssueFolder folder("errors_imported");
  folder.Write("a.txt", "fine\nnot \xE2\x82\xAC fine\n");
  Problems problems;
  EXPECT_EQ(folder.Build(kSmallIssue, problems), 1);
  EXPECT_NE(problems.Text().find("a.txt:2:5: '\xE2\x82\xAC' (U+20AC) has no form in code page 437"), std::string::npos)
      << problems.Text();
}

TEST(ManifestErrorsAll, CheckOnlyWritesNothing) {
  IssueFolder folder("check_only");
  Problems problems;
  EXPECT_EQ(folder.Build(kSmallIssue, problems, true), 0) << problems.Text();
  EXPECT_FALSE(std::filesystem::exists(folder.Path("issue")));
}

TEST(ManifestErrorsAll, AnEngineWithoutTheMarkerIsRefused) {
  IssueFolder folder("no_marker");
  folder.Write("engine", std::string(8192, 'x'));
  Problems problems;
  EXPECT_EQ(folder.Build(kSmallIssue, problems), 1);
  EXPECT_NE(problems.Text().find("engine: is not a Zebrolux engine"), std::string::npos) << problems.Text();
  EXPECT_FALSE(std::filesystem::exists(folder.Path("issue")));
}

TEST(ManifestErrorsAll, AnIssueIsNotTakenForTheEngine) {
  IssueFolder folder("issue_as_engine");
  Problems first;
  ASSERT_EQ(folder.Build(kSmallIssue, first), 0) << first.Text();
  std::vector<uint8_t> issue = folder.Read("issue");
  folder.Write("engine", std::string(issue.begin(), issue.end()));
  std::filesystem::remove(folder.Path("issue"));
  Problems problems;
  EXPECT_EQ(folder.Build(kSmallIssue, problems), 1);
  EXPECT_NE(problems.Text().find("engine: already carries an issue table"), std::string::npos) << problems.Text();
  EXPECT_FALSE(std::filesystem::exists(folder.Path("issue")));
}

}  // namespace
}  // namespace zebbuild

namespace zebbuild {
namespace {

// Menus inside menus, deeper than the bound every walk over them relies on: refused at the item that
// goes one level too far, with nothing built.
TEST(ManifestDepth, MenusNestedTooDeepAreRefused) {
  IssueFolder folder("menus-too-deep");
  std::string manifest = "[issue]\nname = \"T\"\ntitle = \"TEST\"\n";
  std::string path = "menu";
  const std::string layout = "first_row = 3\nleft_x = 2\nleft_width = 20\nscreen = \"menu.txt\"\n";
  manifest += "[menu]\n" + layout;
  for (int depth = 0; depth <= kMostMenuDepth; ++depth) {
    manifest += "[[" + path + ".left]]\nkind = \"menu\"\n";
    path += ".left.menu";
    manifest += "[" + path + "]\n" + layout;
  }
  manifest += "[[" + path + ".left]]\nkind = \"article\"\nfile = \"a.txt\"\n";
  Problems problems;
  EXPECT_EQ(folder.Build(manifest, problems), 1);
  EXPECT_NE(problems.Text().find(": menus nest more than 64 deep"), std::string::npos) << problems.Text();
  EXPECT_FALSE(std::filesystem::exists(folder.Path("issue")));
}

}  // namespace
}  // namespace zebbuild
