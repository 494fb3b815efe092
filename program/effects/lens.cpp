// The closing screens: a lens gliding over the closing picture, and the picture tube switching off.
#include "program/effects/effects.h"
#include "program/effects/scene.h"
#include "pc/runtime/runtime.h"
#include "program/pictures/pictures.h"
#include "program/common/state.h"
#include "program/sound/music.h"
#include "program/sound/sound_system.h"
#include "program/bank/settings.h"

namespace {

constexpr uint32_t kPageBlockBytes = 64016;  // a page and room to start it on a paragraph
constexpr int kLens = 80;

}  // namespace

// Column by column, each top to bottom on the same page: a source pixel inside the square may already
// have moved in this frame, which is part of the look.
void ApplyLens(uint16_t page, int16_t x, int16_t y) {
  uint8_t* pixels = pc::Ptr(page, 0);
  for (int i = 0; i < kLens; ++i) {
    for (int j = 0; j < kLens; ++j) {
      const int d = LensTable[i * kLens + j];
      const int column = x + i, row = y + j;
      pixels[uint16_t(row * kPageWidth + column)] = pixels[uint16_t((row - d) * kPageWidth + column)];
    }
  }
}

void LensScreen() {
  pc::FarPtr block = pc::rt::GetMem(kPageBlockBytes);
  if (block.IsNull()) return ViewPicture();  // no room for the page: the plain picture instead
  const uint16_t page = uint16_t(block.seg + (block.off >> 4) + 1);
  FadeLevel = 2;
  FadeStep = 2;
  CopyPage(kScreenSegment, ScenePage());
  int16_t x = 25, y = 13, step = 2, speed = 0;
  const int16_t acceleration = 2;
  int16_t shown = 0;
  bool abort = false;
  do {
    if (FadeLevel != shown) {
      shown = FadeLevel;
      SetBrightness(uint8_t(shown));
    }
    CopyPage(ScenePage(), page);
    ApplyLens(page, x, y);
    WaitRetrace();
    CopyPage(page, kScreenSegment);
    x = int16_t(x + step);
    if (x < 25 || x + kLens > 295) step = int16_t(-step);
    speed = int16_t(y <= 60 ? speed + acceleration : speed - acceleration);
    y = int16_t(y + speed);
    if (SceneButtonDown()) abort = true;
    // Keys are looked at and discarded in one go, so none can come in between the two and be lost.
    bool key = false;
    while (SceneKeyWaiting()) {
      DiscardSceneKeys();
      key = true;
    }
    if (key || abort) FadeStep = shown == 2 ? 0 : -4;
  } while (!(FadeStep == 0 && shown == 2));
  pc::rt::FreeMem(block, kPageBlockBytes);
}

// A white screen collapses to a line, then to a dot that fades, while the music and the effects die
// away over the first 33 frames. Keys do not shorten it.
void SwitchOff() {
  SetGraphicsMode();
  WorkPalette[3] = WorkPalette[4] = WorkPalette[5] = 63;
  SetPalette(WorkPalette);
  const int volume = MusicVolume;
  const uint16_t page = ScenePage();
  for (int i = 0; i < 70; ++i) {
    if (i <= 32) {
      MusicVolume = uint8_t((32 - i) * volume / 32);
      EffectLevel = uint8_t((32 - i) * 4 * EffectVolume / 32);
      ApplyMusicVolume();
    }
    int b = 99, c = 159;
    if (i < 20) {
      b = 5 * i, c = 2 * i;
    } else if (i < 40) {
      c = 6 * (i - 20) + 40;
    }
    DrawSegment = page;
    if (b > 0) {
      FillBox(0, 0, 319, int16_t(b - 1), 0);
      FillBox(0, int16_t(199 - b), 319, 199, 0);
    }
    if (c > 0) {
      FillBox(0, int16_t(b), int16_t(c - 1), int16_t(198 - b), 0);
      FillBox(int16_t(319 - c), int16_t(b), 319, int16_t(198 - b), 0);
    }
    FillBox(int16_t(c), int16_t(b), int16_t(318 - c), int16_t(198 - b), 1);
    if (i < 50) {
      WaitRetrace();
    } else {
      const uint8_t g = uint8_t(63 - 3 * (i - 49));
      WorkPalette[3] = WorkPalette[4] = WorkPalette[5] = g;
      SetPalette(WorkPalette);
    }
    CopyPage(page, kScreenSegment);
    DiscardSceneKeys();
  }
}
