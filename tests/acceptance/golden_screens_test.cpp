// Screens of the sample issue that must not change by accident: each is compared by the hash of its
// pixels with tests/golden/hashes.txt. Virtual time, a fixed clock and a fresh copy of the issue make
// every run see the same frames; ZEB_BLESS=1 records a deliberate change (tests/golden/README.md).
#include <gtest/gtest.h>

#include <ostream>

#include "golden.h"
#include "issue_run.h"

namespace acceptance {
namespace {

struct Screen {
  const char* name;
  std::vector<std::string> args;
  std::string script;  // up to the screen; the screenshot follows
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

const std::string kMenuUp = "until text \"Press F1 for Options\" within 60s\nwait 1s\n";

// From the menu out to the lens, and a key: the lens fades out in 16 ticks (320 ms), then the switch-off
// draws a frame a retrace, a line from its frame 20 (about 620 ms after the key) and a dot from frame 40.
const std::string kLensToSwitchOff = "key Esc\nuntil mode 13h within 10s\nwait 1s\nkey Space\n";

const Screen kScreens[] = {
    // The clock on the top row counts seconds since start-up; five seconds on, the fade is long over.
    {"root_menu", {"/nointro"}, "until text \"Press F1 for Options\" within 60s\nwait 5s\n"},
    {"title_picture", {}, "until mode vesa within 60s\nwait 4s\nexpect mode vesa\n"},
    {"article_coding_fixed_point",
     {"/nointro"},
     kMenuUp + "key A Enter\nuntil text \"CODING: FIXED POINT ARITHMETIC\" within 10s\nwait 3s\n"},
    {"game_title",
     {"/nointro"},
     kMenuUp + "key G Enter\nuntil text \"Stripes\" within 10s\nwait 1s\nkey 3 Enter\nuntil mode 13h within 10s\n"
               "wait 2s\nexpect mode 13h\n"},
    // The introduction at fixed times from start-up: the rotozoom's first frame (one texel over the
    // whole screen), the spin, the cubes with the rolling letters, the fire under the title.
    {"intro_rotozoom_first_frame", {}, "until mode 13h within 10s\nwait 3f\n"},
    {"intro_rotozoom_spinning", {}, "until mode 13h within 10s\nwait 4s\n"},
    {"intro_cubes_and_letters", {}, "until mode 13h within 10s\nwait 14s\n"},
    {"title_fire", {}, "until mode 13h within 10s\nwait 28s\n"},
    // The end: the lens at two places over the closing picture, the switch-off's line and dot.
    {"lens_first_place", {"/nointro"}, kMenuUp + "key Esc\nuntil mode 13h within 10s\nwait 1s\n"},
    {"lens_second_place", {"/nointro"}, kMenuUp + "key Esc\nuntil mode 13h within 10s\nwait 2500ms\n"},
    {"switch_off_line", {"/nointro"}, kMenuUp + kLensToSwitchOff + "wait 750ms\n"},
    {"switch_off_dot", {"/nointro"}, kMenuUp + kLensToSwitchOff + "wait 960ms\n"},
};

class GoldenScreen : public ::testing::TestWithParam<Screen> {};

TEST_P(GoldenScreen, MatchesItsRecordedHash) {
  ASSERT_TRUE(fs::exists(IssuePath())) << "build the sample issue first";
  const Screen& screen = GetParam();
  std::vector<std::string> args = screen.args;
  args.push_back("--clock=2026-01-01T12:00:00");
  const std::string file = std::string(screen.name) + ".png";
  fs::remove(RunDir() / file);
  RunResult run = RunIssue(screen.script + "screenshot " + file + "\n", args);
  ASSERT_EQ(run.status, 0) << run.err;
  Image shot;
  ASSERT_TRUE(ReadPng(RunDir() / file, shot)) << "no screenshot " << file;
  EXPECT_EQ(CheckGolden(screen.name, shot), "");
}

INSTANTIATE_TEST_SUITE_P(SampleIssue, GoldenScreen, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

// The hash itself: a pixel's change, and the same pixels in another shape, give another hash.
TEST(PixelHash, SeesOnePixelAndTheShape) {
  Image a{4, 2, std::vector<uint32_t>(8, 0x102030)};
  Image b = a;
  b.pixels[5] = 0x102031;
  Image c{2, 4, a.pixels};
  EXPECT_EQ(PixelHash(a), PixelHash(Image{4, 2, std::vector<uint32_t>(8, 0x102030)}));
  EXPECT_NE(PixelHash(a), PixelHash(b));
  EXPECT_NE(PixelHash(a), PixelHash(c));
}

}  // namespace
}  // namespace acceptance
