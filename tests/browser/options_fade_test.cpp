// The options screen fades in from black however it is opened: from a menu as from an article.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/png_image.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

double MeanLevel(const testsupport::Image& image) {
  double sum = 0;
  for (uint32_t p : image.pixels) sum += double((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF));
  return image.pixels.empty() ? 0 : sum / double(image.pixels.size());
}

TEST(OptionsFade, OpeningFromAMenuOrAnArticleStartsBlack) {
  struct Case {
    const char* name;
    const char* to_f1;  // the steps to where F1 is pressed
  };
  const Case cases[] = {
      {"menu", "until text \"Press F1 for Options\" within 10s\nwait 2s\n"},
      {"article",
       "until text \"Press F1 for Options\" within 10s\nwait 2s\n"
       "key 3 Enter\nuntil text \"R E V I E W S\" within 5s\nwait 2s\n"
       "key 2 Enter\nuntil text \"[F1]=Options\" within 5s\nwait 2s\n"},
  };
  for (const Case& c : cases) {
    testsupport::TempFolder dir("zeb-issue-test");
    fs::copy_file(fs::path(ZEB_BINARY_DIR) / "ZEB-29", dir / "ZEB-29");
    fs::permissions(dir / "ZEB-29", fs::perms::owner_all);
    testsupport::WriteWholeFile(dir / "run.scn", std::string(c.to_f1) +
                                                     "key F1\nuntil text \"OPTIONS\" within 5s\nwait 1f\n"
                                                     "screenshot early.png\nwait 2s\nscreenshot late.png\n");
    testsupport::ChildRun run =
        testsupport::RunChild(dir / "ZEB-29", {"--video=none", "--speed=fast", "--script=run.scn", "/nointro"},
                              std::chrono::seconds(120), {.directory = dir.Path()});
    ASSERT_EQ(run.status, 0) << c.name << "\n" << run.err;
    testsupport::Image early, late;
    ASSERT_TRUE(testsupport::ReadPng(dir / "early.png", early)) << c.name;
    ASSERT_TRUE(testsupport::ReadPng(dir / "late.png", late)) << c.name;
    EXPECT_GT(MeanLevel(late), 1.0) << c.name;
    EXPECT_LT(MeanLevel(early), MeanLevel(late) * 0.25) << c.name << ": the first frames must be near black";
  }
}

}  // namespace
