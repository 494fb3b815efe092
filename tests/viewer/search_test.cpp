#include <string>
#include <vector>

#include "program/viewer/search.h"
#include "viewer_fixture.h"

namespace {

using viewertest::ArticleRow;
using viewertest::ViewerMachine;

TEST(FoldChar, CapitalsLettersAndTurnsNulIntoASpace) {
  const std::pair<uint8_t, uint8_t> cases[] = {
      {0, ' '}, {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'{', '{'}, {'`', '`'}, {0x82, 0x82}, {0xA0, 0xA0}, {' ', ' '},
  };
  for (auto [in, out] : cases) EXPECT_EQ(FoldChar(in), out) << int(in);
}

TEST(HitTop, HitRowIsThe13thUnlessTheStartOrEndIsNear) {
  const uint32_t size = 300 * 160;  // last page at row 276
  struct Case {
    int32_t row, top_row;
  };
  for (Case c : {Case{0, 0}, Case{12, 0}, Case{13, 1}, Case{150, 138}, Case{288, 276}, Case{299, 276}})
    EXPECT_EQ(HitTop(c.row * 80, size), c.top_row * 80) << c.row;
  EXPECT_EQ(HitTop(20 * 80, 22 * 160), 0) << "an article of less than a screen stays at its top";
}

TEST(HitHeader, NamesTheEntryWhoseSuccessorStartsAtOrAfterTheHit) {
  std::string plain = HitHeader(nullptr, 0);
  EXPECT_EQ(plain, std::string(29, ' ') + "N - Next   Esc - Abort" + std::string(29, ' '));

  SectionTable table;
  table.Title = "MONDAY";
  table.Entries[0] = {"Headlines", 0};
  table.Entries[1] = {"Parties", 40 * 160};
  table.Entries[2] = {"Releases", 80 * 160};
  table.TextSize = 120 * 160;
  struct Case {
    uint32_t byte;
    std::string name;
  };
  const Case cases[] = {
      {0, "MONDAY"},  // the first byte of an entry shows the one before
      {2, "Headlines"}, {40 * 160, "Headlines"}, {40 * 160 + 2, "Parties"}, {100 * 160, "Releases"},
  };
  for (const Case& c : cases) {
    std::string header = HitHeader(&table, c.byte);
    ASSERT_EQ(header.size(), 80u);
    std::string text = c.name + ":   N - Next   Esc - Abort";
    size_t at = header.find(text);
    EXPECT_NE(at, std::string::npos) << c.byte << ": " << header;
    EXPECT_LE(at > (80 - text.size()) / 2 ? at - (80 - text.size()) / 2 : (80 - text.size()) / 2 - at, 1u) << "centred";
  }
}

class Search : public ViewerMachine {
 protected:
  // The hits as the reader saw them: the header, the row at the top, the highlighted cells of the row.
  struct Seen {
    std::string header;
    uint8_t header_attribute = 0;
    std::string top;
    std::string highlighted;
  };
  void SeeAt(uint64_t ms, const std::string& row_text) {
    At(ms, [this, row_text] {
      Seen s;
      for (int c = 0; c < 80; ++c) s.header += char(pc::Peek8(pc::kTextVideoSeg, uint16_t(2 * c)));
      s.header_attribute = pc::Peek8(pc::kTextVideoSeg, 1);
      s.top = TopRowShown();
      for (int v = 1; v <= 200; ++v) {
        if (VideoRow(v).rfind(row_text, 0) != 0) continue;
        for (int c = 0; c < 80; ++c)
          s.highlighted += pc::Peek8(pc::kTextVideoSeg, uint16_t(v * 160 + 2 * c + 1)) == 0x1F ? '^' : ' ';
        while (!s.highlighted.empty() && s.highlighted.back() == ' ') s.highlighted.pop_back();
      }
      seen_.push_back(s);
    });
  }
  uint32_t StageWithNeedles() {
    std::vector<std::vector<uint8_t>> rows;
    for (int r = 0; r < 300; ++r) {
      std::string extra;
      if (r == 5) extra = " needle";
      if (r == 150) extra = " aNeEdLe NEEDLE";
      if (r == 260) extra = " need";  // the rest on the next row
      if (r == 261) extra = "le";
      if (r == 270) extra = " x";
      rows.push_back(ArticleRow(r, extra));
    }
    // A NUL in the text matches a space in the string.
    rows[270][2 * 7] = 0;
    return Stage(rows);
  }
  std::vector<Seen> seen_;
  int32_t window_row_ = 0;
};

TEST_F(Search, ShowsEveryRowWithAHitHighlightedAndEndsWith255AfterTheLastN) {
  uint32_t size = StageWithNeedles();
  SeeAt(200, "Row 5 ");
  PressAt(300, "n");
  SeeAt(800, "Row 150 ");
  PressAt(900, "n");
  PressAt(1500, "n");
  uint8_t result = SearchArticle("needle", WorkBuffer, size, nullptr, window_row_);
  EXPECT_EQ(result, kSearchShown);
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].header, std::string(29, ' ') + "N - Next   Esc - Abort" + std::string(29, ' '));
  EXPECT_EQ(seen_[0].header_attribute, 0x17);
  EXPECT_EQ(seen_[0].top, "Row 0");
  EXPECT_EQ(seen_[0].highlighted, "      ^^^^^^");
  EXPECT_EQ(seen_[1].top, "Row 138");
  EXPECT_EQ(seen_[1].highlighted, "         ^^^^^^ ^^^^^^") << "both in the row, shown once";
  EXPECT_EQ(KeyChar, 0);
  EXPECT_EQ(KeyScan, 0);
}

TEST_F(Search, EscLeavesAtOnceAndRestoresTheRowWithoutHighlight) {
  uint32_t size = StageWithNeedles();
  PressAt(300, "Esc");
  EXPECT_EQ(SearchArticle("NEEDLE", WorkBuffer, size, nullptr, window_row_), kSearchAborted);
  for (int v = 1; v <= 200; ++v)
    for (int c = 0; c < 80; ++c) ASSERT_NE(pc::Peek8(pc::kTextVideoSeg, uint16_t(v * 160 + 2 * c + 1)), 0x1F);
}

TEST_F(Search, NothingForAnEmptyStringARowBreakOrAMissingWord) {
  uint32_t size = StageWithNeedles();
  EXPECT_EQ(SearchArticle("", WorkBuffer, size, nullptr, window_row_), kSearchNothing);
  EXPECT_EQ(SearchArticle("xyzzy", WorkBuffer, size, nullptr, window_row_), kSearchNothing);
  EXPECT_EQ(SearchArticle("260 needle", WorkBuffer, size, nullptr, window_row_), kSearchNothing)
      << "a match never runs on into the next row";
}

TEST_F(Search, ANulInTheTextMatchesASpace) {
  uint32_t size = StageWithNeedles();
  SeeAt(300, "Row 270");
  PressAt(400, "Esc");
  EXPECT_EQ(SearchArticle("270 X", WorkBuffer, size, nullptr, window_row_), kSearchAborted);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].top, "Row 258");
}

}  // namespace
