// The reader's place across a rebuild: the program's note of it, the builder's translation of it into
// the new build's item numbers, and the start place an editor names.
#include <gtest/gtest.h>

#include "program/common/place.h"
#include "tools/zeb-build/place_map.h"

namespace {

using zebbuild::Kind;
using zebbuild::PlaceNode;

TEST(PlaceNote, ReadsBackWhatItWrites) {
  struct Case {
    ReaderPlace place;
    const char* note;
  } cases[] = {
      {{{1}, false, 0, 0, 0}, "1"},      {{{2, 5}, false, 0, 0, 0}, "2/5"},
      {{{2, 5}, true, 0, 0, 0}, "2/5+"}, {{{2, 5}, true, 0, 120, 3}, "2/5+@120.3"},
      {{{3}, true, 'b', 0, 0}, "3+b"},   {{{3}, true, 'a', 0, 0}, "3+a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceNote(c.place), c.note);
    std::optional<ReaderPlace> back = ParsePlaceNote(c.note);
    ASSERT_TRUE(back) << c.note;
    EXPECT_EQ(back->items, c.place.items) << c.note;
    EXPECT_EQ(back->open, c.place.open) << c.note;
    EXPECT_EQ(back->row, c.place.row) << c.note;
    EXPECT_EQ(back->scan, c.place.scan) << c.note;
    EXPECT_EQ(back->picture, c.place.picture) << c.note;
  }
}

TEST(PlaceNote, RefusesWhatIsNoNote) {
  for (const char* note :
       {"", "0", "256", "2/", "/2", "2+@", "2+@5", "2+@5.16", "2@5.1", "2+x", "-1", "2//3", "2b", "2+b@1.0"})
    EXPECT_FALSE(ParsePlaceNote(note)) << note;
}

PlaceNode Leaf(const std::string& label, Kind kind = Kind::kArticle) {
  return PlaceNode{"label:" + label, kind, label, {}};
}
PlaceNode Sub(const std::string& label, std::vector<PlaceNode> items) {
  return PlaceNode{"label:" + label, Kind::kMenu, label, std::move(items)};
}

TEST(TranslatePlace, FindsEachItemAgainByItsKeyOrLeavesTheReaderOnItsMenu) {
  const std::vector<PlaceNode> before = {Leaf("Editorial"),
                                         Sub("News", {Leaf("Latest"), Leaf("Diary"), Leaf("Back", Kind::kExit)}),
                                         Leaf("Leave", Kind::kExit)};
  // An item added above the sub-menu, one taken out of it.
  const std::vector<PlaceNode> after = {Leaf("Welcome"), Leaf("Editorial"),
                                        Sub("News", {Leaf("Diary"), Leaf("Back", Kind::kExit)}),
                                        Leaf("Leave", Kind::kExit)};
  struct Case {
    const char* note;
    const char* expected;
  } cases[] = {
      {"1", "2"},                  // moved down by the new item
      {"2/2+@40.5", "3/1+@40.5"},  // open, at its row, in the moved sub-menu
      {"2/1+@12.0", "3/1"},        // taken away: its menu, not opened, at the item now in its place
      {"2/3", "3/2"},
      {"1+b", "2+b"},  // the picture before the editorial
      {"3", "4"},
      {"7", "4"},  // a number the old build never had: the nearest item there is
      {"rubbish", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(zebbuild::TranslatePlace(c.note, before, after), c.expected) << c.note;
}

TEST(TranslatePlace, OfTwoItemsOfOneKeyTakesTheOneNearestItsOldPlace) {
  const std::vector<PlaceNode> before = {Leaf("Back"), Leaf("A"), Leaf("Back")};
  const std::vector<PlaceNode> after = {Leaf("Back"), Leaf("A"), Leaf("B"), Leaf("Back")};
  EXPECT_EQ(zebbuild::TranslatePlace("3", before, after), "4");
  EXPECT_EQ(zebbuild::TranslatePlace("1", before, after), "1");
}

TEST(PlaceFromPath, NamesItemsByLabelInAnyCaseOrByNumber) {
  const std::vector<PlaceNode> map = {Leaf("Editorial"), Sub("News", {Leaf("Latest"), Leaf("Diary")}),
                                      Leaf("Leave", Kind::kExit)};
  std::string error;
  struct Case {
    const char* path;
    const char* note;
  } cases[] = {
      {"Editorial", "1+"}, {"news/DIARY", "2/2+"}, {"2/1", "2/1+"}, {"News", "2/1"},  // a menu opens at its first item
  };
  for (const Case& c : cases) {
    std::optional<std::string> note = zebbuild::PlaceFromPath(c.path, map, error);
    ASSERT_TRUE(note) << c.path << ": " << error;
    EXPECT_EQ(*note, c.note) << c.path;
  }
  EXPECT_FALSE(zebbuild::PlaceFromPath("News/Gallery", map, error));
  EXPECT_EQ(error, "--preview-at: no item 'Gallery' on that menu; its items are: 1 \"Latest\" 2 \"Diary\"");
  EXPECT_FALSE(zebbuild::PlaceFromPath("Editorial/Page", map, error));
  EXPECT_NE(error.find("'Editorial' is not a sub-menu"), std::string::npos) << error;
  EXPECT_FALSE(zebbuild::PlaceFromPath("4", map, error));
}

}  // namespace
