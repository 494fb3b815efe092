// The first scene: the picture as a 256x256 texture, opened from its centre texel, then spun faster
// and faster while it zooms out and tiles.
#include <cmath>
#include <cstring>

#include "program/bank/bank.h"
#include "program/effects/effects.h"
#include "program/effects/scene.h"
#include "program/pictures/pictures.h"
#include "program/services/fade.h"
#include "program/common/state.h"

namespace {

// For angle a in 1/256 turns: 256 sin, 256 cos, and 307.2 sin and cos of the angle a quarter turn on.
std::array<int16_t, 256> T1, T2, T3, T4;

constexpr double kPi = 3.14159265358979323846;

}  // namespace

void BuildRotoTables() {
  for (int a = 0; a < 256; ++a) {
    const double angle = a * kPi / 128;
    T1[size_t(a)] = int16_t(std::lround(256 * std::sin(angle)));
    T2[size_t(a)] = int16_t(std::lround(256 * std::cos(angle)));
    T3[size_t(a)] = int16_t(std::lround(307.2 * std::sin(angle + kPi / 2)));
    T4[size_t(a)] = int16_t(std::lround(307.2 * std::cos(angle + kPi / 2)));
  }
}

// The texture is 256x256 so that the high bytes of u and v address a texel directly; the 16-bit
// wrap of u and v repeats it every 256 texels.
void RotoZoom(uint16_t centre_u, uint16_t centre_v, uint16_t zoom, uint8_t angle) {
  const uint16_t du = uint16_t(int32_t(T2[angle]) * zoom / 256), dv = uint16_t(int32_t(T1[angle]) * zoom / 256);
  const uint16_t eu = uint16_t(int32_t(T4[angle]) * zoom / 256), ev = uint16_t(int32_t(T3[angle]) * zoom / 256);
  uint16_t row_u = uint16_t(centre_u - 160 * du - 100 * eu);
  uint16_t row_v = uint16_t(centre_v - 160 * dv - 100 * ev);
  const uint8_t* texture = pc::Ptr(WorkBuffer);
  uint8_t* screen = pc::Ptr(kScreenSegment, 0);
  // Eight pixels at a time, each lane's u and v worked out from the row's start rather than from the
  // pixel before it, so the lanes go side by side; the 16-bit wrap is the same either way.
  constexpr int kLanes = 8;
  static_assert(kPageWidth % kLanes == 0);
  uint16_t lane_du[kLanes], lane_dv[kLanes];
  for (int k = 0; k < kLanes; ++k) {
    lane_du[k] = uint16_t((k + 1) * du);
    lane_dv[k] = uint16_t((k + 1) * dv);
  }
  const uint16_t group_du = uint16_t(kLanes * du), group_dv = uint16_t(kLanes * dv);
  for (int y = 0; y < kPageHeight; ++y) {
    uint16_t u = row_u, v = row_v;
    for (int x = 0; x < kPageWidth; x += kLanes) {
      uint16_t at[kLanes];
      for (int k = 0; k < kLanes; ++k) {
        at[k] = uint16_t((uint16_t(v + lane_dv[k]) & 0xFF00) | (uint16_t(u + lane_du[k]) >> 8));
      }
      for (int k = 0; k < kLanes; ++k) screen[k] = texture[at[k]];
      screen += kLanes;
      u = uint16_t(u + group_du);
      v = uint16_t(v + group_dv);
    }
    row_u = uint16_t(row_u + eu);
    row_v = uint16_t(row_v + ev);
  }
}

void IntroRotozoom() {
  DiscardSceneKeys();
  SetGraphicsMode();
  BlackOut();
  if (!LoadPicture(IssueTable.IntroPictureB.offset, IssueTable.IntroPictureB.size)) return;
  DiscardSceneKeys();

  // The picture's middle 256 columns, centred in the texture's rows.
  uint8_t* texture = pc::Ptr(WorkBuffer);
  std::memset(texture, 0, 65536);
  const uint8_t* screen = pc::Ptr(kScreenSegment, 0);
  for (int y = 0; y < kPageHeight; ++y) std::memcpy(texture + (y + 28) * 256, screen + y * kPageWidth + 32, 256);
  DrawSegment = kScreenSegment;
  ClearPage();
  SetPalette(WorkPalette);
  BuildRotoTables();

  TickCount = 0;
  FadeLevel = 64;
  uint8_t angle = 0;
  uint16_t zoom = 256;
  do {
    const int32_t t = TickCount;
    if (t < 125) {
      zoom = uint16_t(2 * t);
    } else {
      angle = uint8_t((t - 125) * (t - 125) / 100 % 256);
      if (t > 225) zoom = uint16_t(250 + 4 * (t - 225));
    }
    // Drawing faster than the display shows frames would only burn the host's time.
    WaitRetrace();
    RotoZoom(0x8000, 0x8000, zoom, angle);
    const bool key = SceneKeyWaiting(), button = SceneButtonDown();
    if (t >= 375 || key || button) {
      FadeAndWait(key || button ? -4 : -1);
      DiscardSceneKeys();
    }
  } while (FadeLevel != 2);
}
