#include "frontends/window/layout.h"

#include <gtest/gtest.h>

namespace {

using frontends::window::FitFrame;
using frontends::window::LargestScale;
using frontends::window::Rect;

struct Case {
  const char* name;
  int frame_w, frame_h, area_w, area_h;
  Rect expected;
};

TEST(WindowLayout, FrameShownAtFourThreeWholeScalesCentred) {
  const Case cases[] = {
      {"text at scale 1", 720, 400, 720, 540, {0, 0, 720, 540}},
      {"text at scale 2", 720, 400, 1440, 1080, {0, 0, 1440, 1080}},
      {"text in a wider window", 720, 400, 1000, 540, {140, 0, 720, 540}},
      {"text just short of scale 2", 720, 400, 1439, 1080, {359, 270, 720, 540}},
      {"mode 13h in the text window", 320, 200, 720, 540, {40, 30, 640, 480}},
      {"mode 13h full HD", 320, 200, 1920, 1080, {320, 60, 1280, 960}},
      {"vesa", 640, 480, 1280, 1024, {0, 32, 1280, 960}},
      {"unchained 320x240", 320, 240, 960, 720, {0, 0, 960, 720}},
      {"window smaller than scale 1, wide", 720, 400, 600, 300, {100, 0, 400, 300}},
      {"window smaller than scale 1, tall", 720, 400, 360, 500, {0, 115, 360, 270}},
      {"no frame yet", 0, 0, 720, 540, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitFrame(c.frame_w, c.frame_h, c.area_w, c.area_h), c.expected);
  }
}

TEST(WindowLayout, LargestScaleFitsTheDesktopAndIsAtLeastOne) {
  EXPECT_EQ(LargestScale(720, 540, 1920, 1050), 1);
  EXPECT_EQ(LargestScale(720, 540, 2560, 1400), 2);
  EXPECT_EQ(LargestScale(720, 540, 3840, 2100), 3);
  EXPECT_EQ(LargestScale(720, 540, 640, 480), 1);
}

}  // namespace
