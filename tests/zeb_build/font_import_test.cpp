// Fonts drawn as glyph pictures, as the sample issue's twelve are, and the files a missing name is
// looked for in.
#include <gtest/gtest.h>

#include <string>

#include "support/build_fixture.h"
#include "tools/zeb-build/font_import.h"
#include "tools/zeb-build/search_folders.h"

namespace zebbuild {
namespace {

// A sheet with glyph g's top row holding the byte g and its other rows empty.
std::string Sheet(int bands = 32) {
  std::string s = "; a comment line\n";
  for (int band = 0; band < bands; ++band) {
    s += "label " + std::to_string(band) + "\n";
    for (int y = 0; y < 16; ++y) {
      for (int g = 0; g < 8; ++g) {
        int code = band * 8 + g;
        for (int x = 0; x < 8; ++x) s += (y == 0 && (code & (0x80 >> x))) ? '#' : '.';
        if (g < 7) s += ' ';
      }
      s += '\n';
    }
  }
  return s;
}

TEST(GlyphFont, PicturesBecomeTheCharacterGeneratorsBytes) {
  Problems problems;
  std::vector<uint8_t> font = ImportGlyphFont(Sheet(), "f.font", problems);
  ASSERT_FALSE(problems.Failed()) << problems.Text();
  ASSERT_EQ(font.size(), 4096u);
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(font[size_t(code * 16)], code);
    EXPECT_EQ(font[size_t(code * 16 + 1)], 0);
  }
}

TEST(GlyphFont, MistakesNameTheirLine) {
  struct Case {
    std::string sheet, message;
  };
  std::string bad_pixel = Sheet();
  bad_pixel[bad_pixel.find("label 0\n") + 9] = 'x';
  std::string short_row = Sheet();
  short_row.insert(short_row.find("label 1\n"), "........\n");
  const Case cases[] = {
      {Sheet(31), "512"},
      {bad_pixel, "f.font:3:2: pixels are '#'"},
      {short_row, "f.font:19: a pixel row holds eight glyph rows"},
  };
  for (const Case& c : cases) {
    Problems problems;
    EXPECT_TRUE(ImportGlyphFont(c.sheet, "f.font", problems).empty());
    EXPECT_NE(problems.Text().find(c.message), std::string::npos) << problems.Text();
  }
}

TEST(GlyphFont, TheSampleIssuesTwelveFontsAreDistinct) {
  const char* names[] = {"antique", "brodway", "courier", "lite",   "medieval", "modern",
                         "roman",   "sans",    "scrawl",  "script", "standard", "thin"};
  std::vector<std::vector<uint8_t>> fonts;
  for (const char* name : names) {
    std::string text =
        testsupport::ReadWholeFile(std::string(ZEB_SOURCE_DIR) + "/content/ZEB-29/fonts/" + name + ".font");
    Problems problems;
    fonts.push_back(ImportGlyphFont(text, name, problems));
    ASSERT_FALSE(problems.Failed()) << problems.Text();
  }
  for (size_t a = 0; a < fonts.size(); ++a) {
    for (size_t b = a + 1; b < fonts.size(); ++b) EXPECT_NE(fonts[a], fonts[b]) << names[a] << " " << names[b];
    // The frame characters stay as they are, so menu boxes join in every font.
    for (int code = 0xB0; code <= 0xDF; ++code) {
      for (int y = 0; y < 16; ++y)
        ASSERT_EQ(fonts[a][size_t(code * 16 + y)], fonts[10][size_t(code * 16 + y)]) << names[a] << code;
    }
  }
}

TEST(GlyphFont, AnIssueTakesTwelveDrawnFonts) {
  IssueFolder folder("glyphfonts");
  folder.Write("x.font", Sheet());
  std::string manifest = std::string(kSmallIssue) + "[fonts]\nfiles = [";
  for (int i = 0; i < 12; ++i) manifest += std::string(i ? ", " : "") + "\"x.font\"";
  manifest += "]\n";
  Problems problems;
  EXPECT_EQ(folder.Build(manifest, problems), 0) << problems.Text();
}

TEST(SearchFolders, ANameMissingBesideTheManifestIsLookedForThere) {
  IssueFolder here("search_here"), there("search_there");
  there.Write("prog", "MZ");
  std::filesystem::path folder = std::filesystem::path(there.Path("prog")).parent_path();
  SearchFolders().push_back(folder);
  EXPECT_EQ(ResolveSource(std::filesystem::path(here.Path("a.txt")).parent_path(), "programs/prog"), folder / "prog");
  // A file beside the manifest wins.
  here.Write("prog", "local");
  EXPECT_EQ(ResolveSource(std::filesystem::path(here.Path("a.txt")).parent_path(), "prog"),
            std::filesystem::path(here.Path("prog")));
  SearchFolders().clear();
}

}  // namespace
}  // namespace zebbuild
