// The bank keeps one copy of any stored bytes: items alike in content share them whatever files they came
// from, an item found inside one stored before points into it, and the engine reads each back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "tools/zeb-build/layout.h"

namespace {

using zebbuild::Blob;

Blob Bytes(std::vector<uint8_t> bytes, const std::string& identity) {
  Blob b;
  b.present = true;
  b.bytes = std::move(bytes);
  b.identity = identity;
  return b;
}

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) {
    seed = seed * 1664525u + 1013904223u;
    b = uint8_t(seed >> 24);
  }
  return v;
}

std::vector<uint8_t> At(const std::vector<uint8_t>& bank, uint32_t offset, uint32_t size) {
  return std::vector<uint8_t>(bank.begin() + offset, bank.begin() + offset + size);
}

TEST(BankSharing, ContentAlikeIsStoredOnceAndReadsBackWhole) {
  std::vector<uint8_t> picture = Pattern(3000, 1);
  std::vector<uint8_t> inner(picture.begin() + 1000, picture.begin() + 1500);
  std::vector<uint8_t> tune = Pattern(700, 9);
  zebbuild::Issue issue;
  issue.title_picture = Bytes(picture, "title.gif");
  issue.closing_picture = Bytes(picture, "copy-of-title.gif");  // another file, the same bytes
  issue.reader_form_picture = Bytes(inner, "part.gif");
  issue.intro_picture_a = Bytes(Pattern(3000, 2), "other.gif");  // differs: its own bytes
  for (int k = 0; k < 3; ++k) {
    zebbuild::TuneModel t;
    t.display = "tune";
    t.data = Bytes(k == 1 ? Pattern(500, 4) : tune, "");
    issue.tunes.push_back(std::move(t));
  }
  zebbuild::Problems problems;
  zebbuild::LaidOut out = zebbuild::LayOut(issue, problems);
  ASSERT_FALSE(problems.Failed()) << problems.Text();
  const bank::IssueTable& t = out.table;

  EXPECT_EQ(t.ClosingPicture.offset, t.TitlePicture.offset);
  EXPECT_EQ(t.ReaderFormPicture.offset, t.TitlePicture.offset + 1000) << "found inside the title picture";
  EXPECT_NE(t.IntroPictureA.offset, t.TitlePicture.offset);
  EXPECT_EQ(At(out.bank, t.TitlePicture.offset, t.TitlePicture.size), picture);
  EXPECT_EQ(At(out.bank, t.ClosingPicture.offset, t.ClosingPicture.size), picture);
  EXPECT_EQ(At(out.bank, t.ReaderFormPicture.offset, t.ReaderFormPicture.size), inner);
  EXPECT_EQ(At(out.bank, t.IntroPictureA.offset, t.IntroPictureA.size), Pattern(3000, 2));

  EXPECT_EQ(t.Tunes[2].Offset, t.Tunes[0].Offset);
  EXPECT_NE(t.Tunes[1].Offset, t.Tunes[0].Offset);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(At(out.bank, t.TuneDataOffset + t.Tunes[k].Offset, t.Tunes[k].Size), issue.tunes[k].data.bytes);
  }
  // The two different pictures and the two different tunes, each once, and little else.
  size_t distinct = picture.size() + 3000 + tune.size() + 500;
  EXPECT_LT(out.bank.size(), distinct + 200);
}

}  // namespace
