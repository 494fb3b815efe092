// The scenes as behaviour: their lengths and fades, the reader's keys, the missing picture, and the
// switch-off that no key shortens.
#include <algorithm>
#include <cstring>

#include "program/bank/bank.h"
#include "program/effects/artwork_layout.h"
#include "program/effects/scene.h"
#include "effects_fixture.h"
#include "program/sound/sound_system.h"
#include "support/sample_issue.h"
#include "program/bank/settings.h"

extern "C" volatile uint8_t ZebArtworkImage[];

namespace effectstest {
namespace {

// The DAC read back through its read index, as a program would.
std::array<uint8_t, 3> DacEntry(uint8_t index) {
  pc::Out8(0x3C7, index);
  std::array<uint8_t, 3> rgb{};
  for (uint8_t& c : rgb) c = pc::In8(0x3C9);
  return rgb;
}

bool DacAllBlack() {
  for (int i = 0; i < 256; ++i)
    for (uint8_t c : DacEntry(uint8_t(i)))
      if (c != 0) return false;
  return true;
}

TEST_F(Scene, WithoutTheirPicturesTheIntroductionScenesReturnAtOnceInBlack) {
  ASSERT_EQ(IssueTable.IntroPictureB.size, 0u);  // the test program carries an empty issue table
  const pc::Ticks start = pc::Now();
  IntroRotozoom();
  IntroCube();
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kMode13h);
  EXPECT_TRUE(DacAllBlack());
  EXPECT_LT(pc::Now() - start, pc::TicksFromMs(100));
}

TEST_F(Scene, RotoZoomAtZoomZeroFillsTheScreenWithTheCentreTexel) {
  SetGraphicsMode();
  uint8_t* texture = pc::Ptr(WorkBuffer);
  for (int i = 0; i < 65536; ++i) texture[i] = uint8_t(i * 7 + (i >> 8));
  texture[0x8080] = 77;
  BuildRotoTables();
  RotoZoom(0x8000, 0x8000, 0, 123);
  const uint8_t* screen = pc::Ptr(kScreenSegment, 0);
  EXPECT_TRUE(std::all_of(screen, screen + kPageBytes, [](uint8_t p) { return p == 77; }));
  // One texel a pixel, no turn: a row of the screen is a row of the texture, repeating every 256; row
  // 100 is texture row 80h, and pixel 0 is column 8000h - 160 * 100h + 100h, high byte E1h.
  RotoZoom(0x8000, 0x8000, 256, 0);
  EXPECT_EQ(screen[100 * 320 + 0], texture[0x80E1]);
  EXPECT_EQ(screen[100 * 320 + 256], screen[100 * 320 + 0]);
}

TEST_F(Scene, TheTitleLastsToTick400ThenFadesFourLevelsATick) {
  SetGraphicsMode();
  TitleScreenFire();
  const int fall = FirstFall();
  EXPECT_GE(fall, 399);
  EXPECT_LE(fall, 401);
  EXPECT_EQ(HighestLevel(), 64);
  // From the first fall to level 2 at 4 a tick is 16 ticks; each frame waits one retrace, so the
  // last frame comes within a tick or two of that.
  EXPECT_EQ(frames.back().level, 2);
  EXPECT_NEAR(int(frames.back().tick) - fall, 16, 2);
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kMode13h);
}

TEST_F(Scene, AKeyStartsTheTitlesFadeAtOnce) {
  SetGraphicsMode();
  KeyAfter(2000);  // tick 100, long after the fade-in
  TitleScreenFire();
  EXPECT_NEAR(FirstFall(), 100, 2);
  EXPECT_FALSE(pc::con::KeyPressed());  // the key was taken
}

TEST_F(Scene, TheSwitchOffTakesItsSeventyFramesWhateverIsPressed) {
  MusicVolume = 16;
  EffectVolume = 12;
  for (bool keys : {false, true}) {
    SCOPED_TRACE(keys ? "with keys" : "without keys");
    if (keys)
      for (int ms = 0; ms < 1200; ms += 60) KeyAfter(uint64_t(ms), ms % 120 ? "Esc" : "Enter");
    frames.clear();
    SwitchOff();
    // One palette write before the frames, then a retrace in each of the 70.
    EXPECT_EQ(frames.size(), 71u);
    EXPECT_EQ(MusicVolume, 0);
    EXPECT_EQ(EffectLevel, 0);
    const uint8_t* screen = pc::Ptr(kScreenSegment, 0);
    EXPECT_EQ(std::count(screen, screen + kPageBytes, 1), 1);  // the dot
    EXPECT_EQ(screen[99 * 320 + 159], 1);
    EXPECT_EQ(DacEntry(1)[0], 3);
    EXPECT_FALSE(pc::con::KeyPressed());
    MusicVolume = 16;
  }
}

TEST_F(Scene, SwitchOffShrinksToALineAtFrame20) {
  int frame = -1;
  std::vector<uint8_t> at20;
  pc::host::SetRetraceHook([&] {
    if (++frame == 22) at20.assign(pc::Ptr(kScreenSegment, 0), pc::Ptr(kScreenSegment, 0) + kPageBytes);
  });
  SwitchOff();
  ASSERT_EQ(at20.size(), size_t(kPageBytes));
  // Retrace 0 is the palette's before the first frame and frame i waits for retrace i + 1, so frame 20's
  // copy is what the beam draws from retrace 22: the white line 40..278 of row 99.
  EXPECT_EQ(std::count(at20.begin(), at20.end(), 1), 239);
  EXPECT_EQ(at20[99 * 320 + 40], 1);
  EXPECT_EQ(at20[99 * 320 + 278], 1);
  EXPECT_EQ(at20[98 * 320 + 100], 0);
}

TEST_F(Scene, AKeyInTheLensScreensFirstFrameEndsItAtOnce) {
  SetGraphicsMode();
  pc::keyboard::Down(*pc::keyboard::KeyByName("Enter"));
  pc::keyboard::Up(*pc::keyboard::KeyByName("Enter"));
  pc::PassTime(pc::TicksFromMs(20));
  ASSERT_TRUE(pc::con::KeyPressed());
  frames.clear();
  LensScreen();
  EXPECT_EQ(frames.size(), 2u);  // the level 2 shown, and the retrace before the page is copied
  EXPECT_FALSE(pc::con::KeyPressed());
}

// The rotozoom's picture from the sample issue: without a key the scene fades at tick 375, one level a
// tick; a key fades it at once, four levels a tick.
TEST_F(Scene, TheRotozoomFadesSlowlyAtTick375OrFastOnAKey) {
  const std::string issue = testsupport::ReadWholeFile(testsupport::SampleIssuePath());
  if (issue.empty() || !testsupport::AdoptIssueTable(issue)) GTEST_SKIP() << "the sample issue is not built";
  ASSERT_GT(IssueTable.IntroPictureB.size, 0u);
  ASSERT_TRUE(pc::rt::Reset(ProgramFile, testsupport::SampleIssuePath().string(), pc::rt::FileMode::kReadOnly));
  BankBase = int32_t(issue.size() - IssueTable.BankSize);
  struct Case {
    const char* name;
    int key_ms;              // below 0: no key
    int fall_from, fall_to;  // the key at 2 s comes a little before tick 100: the clock starts after the picture
    int ticks_to_black;
  };
  for (const Case& c : {Case{"no key", -1, 375, 377, 62}, Case{"key", 2000, 96, 101, 16}}) {
    SCOPED_TRACE(c.name);
    frames.clear();
    if (c.key_ms >= 0) KeyAfter(uint64_t(c.key_ms));
    IntroRotozoom();
    EXPECT_EQ(HighestLevel(), 64);
    EXPECT_GE(FirstFall(), c.fall_from);
    EXPECT_LE(FirstFall(), c.fall_to);
    EXPECT_EQ(frames.back().level, 2);
    EXPECT_NEAR(int(frames.back().tick) - FirstFall(), c.ticks_to_black, 2);
    EXPECT_FALSE(pc::con::KeyPressed());
  }
  testsupport::ForgetIssueTable();
  pc::rt::Close(ProgramFile);
}

// Two glyphs put into the image's artwork: 'A' and character 127, each a pattern with background 0s.
// Characters outside 32..127 leave their 16 columns as they were; glyphs are drawn opaque.
TEST_F(Scene, WriteBigLeavesAGapForCharactersOutsideItsFont) {
  auto glyph_pixel = [](int code, int x, int y) { return uint8_t((x + y + code) % 3 == 0 ? 0 : 128 + code % 64); };
  auto put_glyph = [&](int code) {
    const size_t at = artwork::kImageMarkerSize + artwork::kBigFontAt + size_t(code - 32) * artwork::kGlyphRecordBytes;
    ZebArtworkImage[at] = 16;
    ZebArtworkImage[at + 2] = 20;
    for (int i = 0; i < 320; ++i) ZebArtworkImage[at + 4 + size_t(i)] = glyph_pixel(code, i % 16, i / 16);
  };
  put_glyph('A');
  put_glyph(127);
  ReloadArtwork();
  DrawSegment = ScenePage();
  uint8_t* page = pc::Ptr(ScenePage(), 0);
  std::memset(page, 0xAA, kPageBytes);
  WriteBig("A\x1F\x7F\x80", 8, 10);
  for (int y = 9; y <= 30; ++y)
    for (int x = 0; x < 80; ++x) {
      const bool in_rows = y >= 10 && y < 30;
      const int expected = in_rows && x >= 8 && x < 24    ? glyph_pixel('A', x - 8, y - 10)
                           : in_rows && x >= 40 && x < 56 ? glyph_pixel(127, x - 40, y - 10)
                                                          : 0xAA;
      ASSERT_EQ(page[y * 320 + x], expected) << x << "," << y;
    }
  std::memset(page, 0xAA, kPageBytes);
  WriteBigCentered("AA", 0);  // x = 160 - 8 * 2
  EXPECT_EQ(page[143], 0xAA);
  EXPECT_EQ(page[144 + 1], glyph_pixel('A', 1, 0));
  EXPECT_EQ(page[175], glyph_pixel('A', 15, 0));
  EXPECT_EQ(page[176], 0xAA);
  for (size_t i = 0; i < artwork::kArtworkBytes; ++i) ZebArtworkImage[artwork::kImageMarkerSize + i] = 0;
  ReloadArtwork();
}

// The sample issue holds the cube scene's picture: a key during the fade-in turns the fade round.
TEST_F(Scene, AKeyDuringTheCubeScenesFadeInReversesIt) {
  const std::string issue = testsupport::ReadWholeFile(testsupport::SampleIssuePath());
  if (issue.empty() || !testsupport::AdoptIssueTable(issue)) GTEST_SKIP() << "the sample issue is not built";
  ASSERT_GT(IssueTable.IntroPictureA.size, 0u);
  ASSERT_TRUE(pc::rt::Reset(ProgramFile, testsupport::SampleIssuePath().string(), pc::rt::FileMode::kReadOnly));
  BankBase = int32_t(issue.size() - IssueTable.BankSize);
  KeyAfter(200);  // ten ticks into the fade-in, which rises 2 a tick
  IntroCube();
  testsupport::ForgetIssueTable();
  pc::rt::Close(ProgramFile);
  EXPECT_GT(HighestLevel(), 10);
  EXPECT_LT(HighestLevel(), 40);
  EXPECT_EQ(frames.back().level, 2);
  EXPECT_LT(frames.back().tick, 60);
}

}  // namespace
}  // namespace effectstest
