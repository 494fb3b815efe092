// The game's screens in an in-process run: the reader's keys go in through the keyboard, the checks
// are made on the frames the adapter renders.
#include <optional>

#include "pc/chips/keyboard/keyboard.h"
#include "rules_fixture.h"
#include "screen_fixture.h"

namespace gametest {
namespace {

// Steps through the run from the retrace hook, a frame at a time.
struct Script {
  enum Phase { kTitle, kTitleEarlyKey, kTitleKey, kPlaying, kWin, kDone } phase = kTitle;
  int steady = 0;  // frames since the screen stopped fading
  std::optional<pc::keyboard::Key> held;
  pc::vga::Frame title, playing, win;
  bool early_key_ignored = false;
  bool esc_during_play = true;
  uint64_t first_title_frame = 0;

  void Press(const char* name) {
    held = *pc::keyboard::KeyByName(name);
    pc::keyboard::Down(*held);
  }
  bool Steady() {
    bool still = FadeStep == 0 && FadeLevel == 64 && pc::vga::CurrentMode() == pc::vga::DisplayMode::kMode13h;
    steady = still ? steady + 1 : 0;
    return steady >= 3;
  }
  void Frame() {
    if (held) {
      pc::keyboard::Up(*held);
      held.reset();
      return;
    }
    switch (phase) {
      case kTitle:
        if (!Steady()) return;
        pc::vga::Render(title);
        Press("Space");  // before 50 ticks have passed: thrown away
        phase = kTitleEarlyKey;
        return;
      case kTitleEarlyKey:
        if (TickCount < 70) return;
        early_key_ignored = ShownLevel != 1 && FadeLevel == 64;
        Press("Space");
        phase = kTitleKey;
        return;
      case kTitleKey:
        if (ShownLevel != 1 || !Steady()) return;
        pc::vga::Render(playing);
        phase = kPlaying;
        if (esc_during_play) Press("Esc");
        return;
      case kPlaying:
        if (!GameOver || !Steady()) return;
        if (TickCount < 70) return;
        pc::vga::Render(win);
        Press("Enter");
        phase = kWin;
        return;
      default: return;
    }
  }
};

Script* Running = nullptr;

bool IsColour(const pc::vga::Frame& f, int x, int y, uint8_t index) {
  return f.pixels[size_t(y * f.width + x)] == RgbOfIndex(index);
}

TEST_F(Screens, TitleThenPlayingScreenThenEscBackToTextWithoutTheWinScreen) {
  Script script;
  Running = &script;
  pc::host::SetRetraceHook([] { Running->Frame(); });
  RunBlockGame("The password is", "\"ZEBRA\"");

  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kText);
  EXPECT_EQ(script.phase, Script::kPlaying) << "the win screen never came";
  EXPECT_TRUE(script.early_key_ignored) << "a key in the first 50 ticks does not end the title";

  const pc::vga::Frame& t = script.title;
  ASSERT_EQ(t.width, 320);
  EXPECT_EQ(ReadRow(t, 11, 3, 20, 112), "ZEB Proudly Presents");
  EXPECT_EQ(ReadRow(t, 16, 14, 19, 112), "Get 30 lines to win");
  EXPECT_EQ(ReadRow(t, 6, 12, 4, 96), "Goal");
  EXPECT_EQ(ReadRow(t, 6, 16, 4, 96), "Keys");
  EXPECT_EQ(ReadRow(t, 13, 20, 25, 112), "   Up Arrow: rotate right");
  EXPECT_EQ(ReadRow(t, 13, 22, 25, 112), " Down Arrow: slide down  ");
  // The logo spells STRIPES: the first S's top bar in ramp 0 from its second column, the bevel's brightest
  // corner first, its top-left corner empty; the T's bar across its whole width; the last S in ramp 6.
  EXPECT_TRUE(IsColour(t, 16, 32, 15));
  EXPECT_TRUE(IsColour(t, 40, 32, 15));
  EXPECT_TRUE(IsColour(t, 8, 32, 0)) << "an S, not a T: its top-left corner is open";
  EXPECT_TRUE(IsColour(t, 52, 32, 16 + 15)) << "the T in ramp 1";
  EXPECT_TRUE(IsColour(t, 8 + 44 * 6 + 8, 32, 16 * 6 + 15)) << "the last S in ramp 6";

  const pc::vga::Frame& p = script.playing;
  ASSERT_EQ(p.width, 320);
  const int well_frame[][2] = {{111, 19},  {208, 19},  {111, 180}, {208, 180},
                               {111, 100}, {208, 100}, {160, 19},  {160, 180}};
  for (auto [x, y] : well_frame) EXPECT_TRUE(IsColour(p, x, y, kFrameColour)) << x << "," << y;
  const int preview_frame[][2] = {{242, 38}, {283, 38}, {242, 79}, {283, 79}, {262, 38}, {242, 60}};
  for (auto [x, y] : preview_frame) EXPECT_TRUE(IsColour(p, x, y, kFrameColour)) << x << "," << y;
  EXPECT_TRUE(IsColour(p, 110, 100, 0));
  EXPECT_TRUE(IsColour(p, 209, 100, 0));
  EXPECT_TRUE(IsColour(p, 112, 179, 0)) << "the bottom row of the well is empty";
  int lit = 0;
  for (int y = 39; y <= 78; ++y)
    for (int x = 243; x <= 282; ++x) lit += !IsColour(p, x, y, 0);
  EXPECT_GE(lit, 4 * 64) << "the next piece in the preview";
  EXPECT_EQ(ReadShaded(FrameShades(p, 112), 14, 40, 5, 7), "Score");
  EXPECT_EQ(ReadShaded(FrameShades(p, 112), 14, 56, 5, 7), "Level");
  EXPECT_EQ(ReadShaded(FrameShades(p, 112), 14, 72, 5, 7), "Lines");
  EXPECT_EQ(ReadShaded(FrameShades(p, 112), 58, 40, 1, 7), "0");
  EXPECT_EQ(ReadShaded(FrameShades(p, 112), 58, 56, 1, 7), "1");
  EXPECT_EQ(ReadShaded(FrameShades(p, 112), 58, 72, 1, 7), "0");
}

// The automatic player steers between the updates of the game loop.
AutoPlayer* Player = nullptr;
void SteeredUpdate() {
  bool pressed = KeyHeld[HeldUp] || KeyHeld[HeldLeft] || KeyHeld[HeldRight] || KeyHeld[HeldIns];
  if (!pressed) Player->Steer();
  UpdateScreen();
}

TEST_F(Screens, ThirtyLinesShowTheWinScreenWithTheRevealedText) {
  pc::rt::RandSeed(99);
  Script script;
  script.esc_during_play = false;
  Running = &script;
  AutoPlayer player;
  Player = &player;
  GameScreenUpdate = SteeredUpdate;
  pc::host::SetRetraceHook([] { Running->Frame(); });
  RunBlockGame("The password is", "\"ZEBRA\"");

  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kText);
  ASSERT_EQ(script.phase, Script::kWin);
  EXPECT_GE(Lines, kLinesToWin);
  const pc::vga::Frame& w = script.win;
  ASSERT_EQ(w.width, 320);
  EXPECT_EQ(ReadRow(w, 13, 11, 15, 112), "The password is");
  EXPECT_EQ(ReadRow(w, 17, 13, 7, 112), "\"ZEBRA\"");
  EXPECT_EQ(ReadRow(w, 9, 15, 23, 80), "Press a key to continue");
  EXPECT_TRUE(IsColour(w, 48, 60, 16 * 3 + 15)) << "the border in tile 4";
  EXPECT_TRUE(IsColour(w, 48 + 8 * 26, 132, 16 * 3 + 15));
  EXPECT_TRUE(IsColour(w, 256, 68, 16 * 2 + 15)) << "the sides in tile 3";
}

TEST_F(Screens, WithoutRoomForTheBackdropTheReaderStaysAtTheMenu) {
  std::vector<std::pair<pc::FarPtr, uint32_t>> taken;
  while (pc::rt::MaxAvail() >= 16) {
    uint32_t n = pc::rt::MaxAvail();
    taken.emplace_back(pc::rt::GetMem(n), n);
  }
  pc::Ticks before = pc::Now();
  RunBlockGame("The password is", "\"ZEBRA\"");
  EXPECT_EQ(pc::Now(), before);
  EXPECT_EQ(pc::vga::CurrentMode(), pc::vga::DisplayMode::kText);
  for (auto [block, n] : taken) pc::rt::FreeMem(block, n);
}

}  // namespace
}  // namespace gametest
