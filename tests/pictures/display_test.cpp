// The picture display: the mode a picture's size picks, the VESA checks in their order, loading from
// the bank, and the look at a picture with its fades.
#include <functional>

#include "program/services/mouse.h"
#include "pc/core/clock.h"
#include "pc/runtime/console.h"
#include "pc/chips/keyboard/keyboard.h"
#include "picture_fixture.h"
#include "program/pictures/picture_modes.h"
#include "program/shell/handlers.h"

namespace {

using giftest::GifRecipe;
using picturetest::Difference;
using picturetest::PictureTest;
using testsupport::FatalOf;

// Records the video BIOS calls and lets one VESA function fail.
class VideoSpy {
 public:
  explicit VideoSpy(uint16_t failing_ax = 0) : failing_(failing_ax), bios_(pc::GetVector(0x10)) {
    pc::SetVector(0x10, [this](pc::Regs& r) {
      calls.push_back(r.ax);
      if (r.ax == failing_) {
        r.ax = 0x014F;
        return;
      }
      bios_(r);
    });
  }
  ~VideoSpy() { pc::SetVector(0x10, bios_); }
  std::vector<uint16_t> calls;

 private:
  uint16_t failing_;
  pc::IntHandler bios_;
};

struct ModeCase {
  const char* name;
  const char* machine;
  bool low_res;
  uint16_t failing;
  std::vector<uint16_t> calls;  // of the 640x480 picture's mode selection
  uint8_t picture_mode;
  pc::vga::DisplayMode display;
};

const ModeCase kModeCases[] = {
    {"vesa", "", false, 0, {0x4F00, 0x4F02, 0x4F05}, PictureModeVesa, pc::vga::DisplayMode::kVesa},
    {"low_res_asks_nothing", "", true, 0, {0x0013}, PictureModeUnchained, pc::vga::DisplayMode::kModeX},
    {"no_vesa", "vesa=off", false, 0, {0x4F00, 0x0013}, PictureModeUnchained, pc::vga::DisplayMode::kModeX},
    {"mode_set_fails", "", false, 0x4F02, {0x4F00, 0x4F02, 0x0013}, PictureModeUnchained, pc::vga::DisplayMode::kModeX},
    {"window_fails",
     "",
     false,
     0x4F05,
     {0x4F00, 0x4F02, 0x4F05, 0x0013},
     PictureModeUnchained,
     pc::vga::DisplayMode::kModeX},
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ModeTest : public PictureTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTest, FullSizePictureTriesTheVesaStepsInOrder) {
  const ModeCase& c = GetParam();
  Boot(c.machine);
  SwitchLowRes = c.low_res;
  VideoSpy spy(c.failing);
  EXPECT_EQ(SelectPictureMode(640, 480), GifOk);
  EXPECT_EQ(spy.calls, c.calls);
  EXPECT_EQ(PictureMode, c.picture_mode);
  EXPECT_EQ(pc::vga::CurrentMode(), c.display);
  EXPECT_EQ(GifReduce, c.picture_mode == PictureModeUnchained);
}

INSTANTIATE_TEST_SUITE_P(Machines, ModeTest, ::testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureTest, SmallerPicturesHaveOneModeEach) {
  SwitchLowRes = true;
  EXPECT_EQ(SelectPictureMode(320, 200), GifOk);
  EXPECT_EQ(PictureMode, PictureMode320x200);
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kMode13h);
  SwitchLowRes = false;
  EXPECT_EQ(SelectPictureMode(320, 240), GifOk);
  EXPECT_EQ(PictureMode, PictureModeUnchained);
  EXPECT_FALSE(GifReduce);
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kModeX);
  SetTextMode();
  EXPECT_EQ(SelectPictureMode(640, 400), GifBadSize);
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kText);
}

TEST_F(PictureTest, SetModeXLoadsTheColourCubeAndClearsThePlanes) {
  SetGraphicsMode();
  pc::Poke8(0xA000, 123, 9);
  SetModeX();
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kModeX);
  auto entry = [](int i) {
    pc::Out8(0x3C7, uint8_t(i));
    std::vector<int> rgb(3);
    for (int& c : rgb) c = pc::In8(0x3C9);
    return rgb;
  };
  EXPECT_EQ(entry(0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(entry(1 * 36 + 2 * 6 + 3), (std::vector<int>{12, 25, 37}));
  EXPECT_EQ(entry(215), (std::vector<int>{63, 63, 63}));
  EXPECT_EQ(entry(216), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(entry(235), (std::vector<int>{30, 30, 30}));
  EXPECT_EQ(entry(255), (std::vector<int>{63, 63, 63}));
  pc::Out8(0x3D4, 0x13);
  EXPECT_EQ(pc::In8(0x3D5), 0x40);
  int w = 0, h = 0;
  std::vector<int> shown = ShownIndices(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  for (uint8_t b : std::vector<uint8_t>(pc::Ptr(0xA000, 0), pc::Ptr(0xA000, 0) + 0x10000)) ASSERT_EQ(b, 0);
}

TEST_F(PictureTest, LoadPictureLeavesThePictureBlackWithItsColoursInWorkPalette) {
  GifRecipe recipe;
  recipe.width = 640;
  recipe.height = 480;
  recipe.pixels = giftest::NoisePixels(640, 480, 21);
  std::vector<uint8_t> gif = giftest::EncodeGif(recipe);
  std::vector<uint32_t> at = OpenBank({std::vector<uint8_t>(77, 1), gif});
  SwitchLowRes = true;
  ASSERT_TRUE(LoadPicture(at[1], uint32_t(gif.size())));
  EXPECT_EQ(PictureMode, PictureModeUnchained);
  EXPECT_EQ(WorkPalette, GifPalette);
  pc::vga::Frame black;
  WaitRetrace();
  WaitRetrace();
  pc::vga::Render(black);
  for (uint32_t px : black.pixels) ASSERT_EQ(px, 0u);
  SetPalette(GifPalette);
  EXPECT_EQ(Difference(ShownIndices(), Halved(recipe.pixels, 640, 480)), "");
}

TEST_F(PictureTest, NoGifAndEmptyItemsShowNothing) {
  std::vector<uint8_t> gif = giftest::EncodeGif([] {
    GifRecipe s;
    s.pixels = giftest::BandPixels(320, 200, 2);
    return s;
  }());
  std::vector<uint32_t> at = OpenBank({gif});
  EXPECT_FALSE(LoadPicture(at[0], 0));
  SwitchNoGif = true;
  EXPECT_FALSE(LoadPicture(at[0], uint32_t(gif.size())));
  ShowPicture(at[0], uint32_t(gif.size()));
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kText);
}

TEST_F(PictureTest, UndecodablePicturesEndWithFileReadError) {
  GifRecipe good;
  good.pixels = giftest::NoisePixels(320, 200, 3);
  std::vector<uint8_t> whole = giftest::EncodeGif(good);
  std::vector<uint8_t> bad_size = giftest::EncodeGif([] {
    GifRecipe s;
    s.height = 100;
    s.pixels = std::vector<uint8_t>(32000, 2);
    return s;
  }());
  std::vector<uint8_t> interlaced = whole;
  interlaced[13 + 768 + 9] = 0x40;
  std::vector<uint8_t> garbage = whole;
  for (size_t i = 800; i < garbage.size(); i += 3) garbage[i] = uint8_t(i * 31);
  std::vector<uint32_t> at = OpenBank({whole, bad_size, interlaced, garbage});
  struct Bad {
    const char* name;
    uint32_t offset, size;
  } bad[] = {
      {"cut", at[0], uint32_t(whole.size() / 3)},         {"wrong size", at[1], uint32_t(bad_size.size())},
      {"interlaced", at[2], uint32_t(interlaced.size())}, {"damaged codes", at[3], uint32_t(garbage.size())},
      {"past the end of the file", at[3] + 100000, 500},
  };
  for (const Bad& b : bad) {
    EXPECT_EQ(FatalOf([&] { LoadPicture(b.offset, b.size); }), "File Read Error") << b.name;
  }
  EXPECT_EQ(FatalOf([&] { LoadPicture(at[0], uint32_t(whole.size())); }), "(no Fatal)");
}

// ViewPicture with the shell's timer handler stepping the fade.
class ViewTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    pc::con::Init();
    InstallTimerHandler();
    LeftPress = RightPress = false;
    GifRecipe s;
    s.pixels = giftest::BandPixels(320, 200, 4);
    std::vector<uint8_t> gif = giftest::EncodeGif(s);
    std::vector<uint32_t> at = OpenBank({gif});
    ASSERT_TRUE(LoadPicture(at[0], uint32_t(gif.size())));
  }
  void TearDown() override {
    RestoreTimerVector();
    PictureTest::TearDown();
  }
  static void TapAt(pc::Ticks when) {
    pc::Schedule(when, [] {
      pc::keyboard::Down(*pc::keyboard::KeyByName("Space"));
      pc::Schedule(pc::Now() + pc::TicksFromMs(20), [] { pc::keyboard::Up(*pc::keyboard::KeyByName("Space")); });
    });
  }
  // The brightest DAC entry the fade reaches, sampled at every retrace.
  void WatchBrightness() {
    pc::host::SetRetraceHook([this] {
      pc::Out8(0x3C7, 0);
      for (int i = 0; i < 768; ++i) brightest_ = std::max<int>(brightest_, pc::In8(0x3C9));
    });
  }
  int brightest_ = 0;
};

TEST_F(ViewTest, KeyDuringTheFadeInFadesOutFromWhereItWasAndIsDiscarded) {
  WatchBrightness();
  pc::Ticks start = pc::Now();
  TapAt(start + pc::TicksFromMs(400));
  ViewPicture();
  EXPECT_LT(brightest_, 40) << "the fade-in stopped part of the way";
  EXPECT_GT(brightest_, 0);
  EXPECT_LT(pc::Now() - start, pc::TicksFromMs(1500));
  EXPECT_FALSE(pc::con::KeyPressed());
  EXPECT_EQ(FadeLevel, 2);
  EXPECT_EQ(FadeStep, 0);
  pc::vga::Frame f;
  WaitRetrace();
  WaitRetrace();
  pc::vga::Render(f);
  for (uint32_t px : f.pixels) ASSERT_EQ(px, 0u);
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kMode13h) << "the picture's mode stays";
}

TEST_F(ViewTest, FullFadeThenWaitsForAKey) {
  WatchBrightness();
  pc::Ticks start = pc::Now();
  TapAt(start + pc::TicksFromMs(5000));
  ViewPicture();
  EXPECT_EQ(brightest_, 63) << "the picture was shown in full";
  EXPECT_GE(pc::Now() - start, pc::TicksFromMs(5000));
  EXPECT_FALSE(pc::con::KeyPressed());
}

TEST_F(ViewTest, HeldMouseButtonEndsTheLookAtOnce) {
  LeftPress = true;
  pc::Ticks start = pc::Now();
  ViewPicture();
  EXPECT_LT(pc::Now() - start, pc::TicksFromMs(1000));
  EXPECT_TRUE(LeftPress) << "the press is the mouse module's to clear";
}

}  // namespace
