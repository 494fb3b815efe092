// The second scene: three spinning textured cubes that later fall and bounce, while the line of letters
// rolls in from the right along a bouncing path.
#include <cmath>
#include <cstring>

#include "program/bank/bank.h"
#include "program/effects/effects.h"
#include "program/effects/scene.h"
#include "pc/core/clock.h"
#include "pc/runtime/runtime.h"
#include "program/pictures/pictures.h"
#include "program/common/state.h"

namespace {

constexpr uint32_t kCubeTextureBytes = 48600;  // 180 rows of 270
// Three cells across and two down take 267 columns and 178 rows, inside the 270x180 texture.
constexpr int kCellStep = 89;
constexpr int16_t kBlockWidth = 108, kBlockHeight = 100;

struct Vertex {
  double x, y, z;
};
constexpr Vertex kCube[8] = {{10, 10, 10},  {-10, 10, 10},  {-10, -10, 10},  {10, -10, 10},
                             {10, 10, -10}, {-10, 10, -10}, {-10, -10, -10}, {10, -10, -10}};
// By vertex number, in drawing order; triangles 2m + 1 and 2m + 2 are one face.
constexpr int kTriangles[12][3] = {{1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 4, 8}, {3, 8, 7},
                                   {4, 1, 5}, {4, 5, 8}, {3, 2, 1}, {3, 1, 4}, {5, 6, 7}, {5, 7, 8}};

struct TexturePoint {
  int16_t u, v;
};
using TextureCorners = std::array<std::array<TexturePoint, 3>, 12>;

// Every face shows the square lo..hi of its 89x89 cell of the texture.
TextureCorners FaceWindows(int lo, int hi) {
  TextureCorners corners{};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) {
      const int m = 3 * r + c;
      const int16_t u0 = int16_t(kCellStep * c + lo), u1 = int16_t(kCellStep * c + hi);
      const int16_t v0 = int16_t(kCellStep * r + lo), v1 = int16_t(kCellStep * r + hi);
      // The corners follow the vertex order in kTriangles, so both halves of a face meet along the
      // same texture diagonal: for vertices 1, 2, 6 and 1, 6, 5, vertices 1 and 6 get (u0, v0) and
      // (u1, v1) both times.
      corners[size_t(2 * m)] = {{{u0, v0}, {u1, v0}, {u1, v1}}};
      corners[size_t(2 * m + 1)] = {{{u0, v0}, {u1, v1}, {u0, v1}}};
    }
  }
  return corners;
}

// A block of the page moved to another place on the same page, row by row.
void MoveBlock(uint16_t page, int16_t from_x, int16_t from_y, int16_t to_x, int16_t to_y) {
  for (int16_t row = 0; row < kBlockHeight; ++row) {
    std::memmove(pc::Ptr(page, uint16_t((to_y + row) * kPageWidth + to_x)),
                 pc::Ptr(page, uint16_t((from_y + row) * kPageWidth + from_x)), size_t(kBlockWidth));
  }
}

// The vertices stay about 17.3 from the centre in any rotation, so the projection reaches at most
// some 48 columns and 40 rows from (54, 50). That keeps the cube inside its 108x100 block, and on
// the page while y1 / 256 is at most 100, as TexTriangle does not clip.
void DrawCube(uint8_t a, uint8_t b, uint8_t c, uint16_t y1, pc::FarPtr texture, const TextureCorners& corners) {
  int16_t sx[8], sy[8];
  for (int i = 0; i < 8; ++i) {
    double x = kCube[i].x, y = kCube[i].y, z = kCube[i].z;
    RotatePoint(x, y, z, a, b, c);
    const double depth = z + 60;
    sx[i] = int16_t(std::lround(160 * x / depth) + 54);
    sy[i] = int16_t(std::lround(160 * 0.8333 * y / depth) + 50 + y1 / 256);
  }
  for (int t = 0; t < 12; ++t) {
    const int i = kTriangles[t][0] - 1, j = kTriangles[t][1] - 1, k = kTriangles[t][2] - 1;
    if (BackFacing(sx[i], sy[i], sx[j], sy[j], sx[k], sy[k])) continue;
    const auto& uv = corners[size_t(t)];
    TexTriangle({sx[i], sy[i], uv[0].u, uv[0].v}, {sx[j], sy[j], uv[1].u, uv[1].v}, {sx[k], sy[k], uv[2].u, uv[2].v},
                texture, 0);
  }
}

}  // namespace

// Two sine periods between 2 and 42. The caller uses the value as half the width of a face's
// window around 45, so the window runs from 43..47 to 3..87 and stays in its cell.
std::array<uint8_t, 256> BuildWobbleTable() {
  std::array<uint8_t, 256> w{};
  for (int i = 0; i < 256; ++i)
    w[size_t(i)] = uint8_t(std::lround(22 + 20 * std::sin(i * 4 * 3.14159265358979323846 / 255)));
  return w;
}

// A dropped ball's height in 1/256 pixel, stored from x = 319 down to x = -50 so that a letter
// moving left plays it forwards. The rows go from 82 to 161 at the floor, where a 39-row letter
// ends on the page's last row. Each bounce keeps three quarters of the speed.
std::array<int16_t, 370> BuildBounceCurve() {
  std::array<int16_t, 370> curve{};
  int32_t p = 20480, s = -4;
  for (int i = 0; i < 370; ++i) {
    p += s;
    if (p < 0) {
      p = 0;
      s = -s * 3 / 4;
    } else {
      s -= 4;
    }
    curve[size_t(319 - i + 50)] = int16_t(161 - p / 256);
  }
  return curve;
}

void IntroCube() {
  BlackOut();
  if (!LoadPicture(IssueTable.IntroPictureA.offset, IssueTable.IntroPictureA.size)) return;
  pc::FarPtr texture = pc::rt::GetMem(kCubeTextureBytes);
  if (texture.IsNull()) return;  // no room for the texture: the scene is left out
  for (int y = 0; y < 180; ++y)
    std::memcpy(pc::Ptr(texture) + y * kCubeTextureRow, pc::Ptr(kScreenSegment, uint16_t(y * kPageWidth)), 270);
  TextureCorners corners = FaceWindows(0, 88);

  const std::array<uint8_t, 256> wobble = BuildWobbleTable();
  const std::array<int16_t, 370> bounce = BuildBounceCurve();
  uint8_t a = 0, b = 0, c = 0, phase = 0;
  uint16_t y1 = 0, y2 = 0;
  int16_t s1 = 0, s2 = 0;
  const uint16_t page = ScenePage();
  TriangleTarget = page;
  WorkPalette = ScenePalette;
  FadeStep = 2;
  TickCount = 0;
  uint16_t frame = 0;
  int16_t shown = -1;
  bool abort = false;
  do {
    if (FadeLevel != shown) {
      shown = FadeLevel;
      SetBrightness(uint8_t(shown));
    }
    DrawSegment = page;
    ClearPage();
    DrawCube(a, b, c, y1, texture, corners);
    // y1 and y2 are rows times 256, so 25600 is row 100, where a 100-row block touches the bottom.
    // The first cube and the right copy lose a quarter of their speed at each bounce; the middle
    // one keeps its speed and climbs back to 640, so the unsigned value does not wrap below zero.
    if (frame >= 391) {
      y1 = uint16_t(y1 + s1);
      y2 = uint16_t(y2 + s2);
      if (y1 > 25600) {
        y1 = 25600;
        s1 = int16_t(-s1 * 3 / 4);
      }
      if (y2 > 25600) {
        y2 = 25600;
        s2 = int16_t(-s2);
      }
      s1 = int16_t(s1 + 32);
      s2 = int16_t(s2 + 32);
    }
    // Only one cube is drawn; the other two are copies of its block. This must come before the
    // letters, or they would be copied too.
    MoveBlock(page, 0, int16_t(y1 / 256), 107, int16_t(y2 / 256));
    MoveBlock(page, 0, int16_t(y1 / 256), 213, int16_t(y1 / 256));
    DrawSegment = page;
    for (int k = 0; k < 16; ++k) {
      const int32_t x = LetterOffsets[size_t(k)] + 395 - 2 * int32_t(frame);
      // The range keeps x + 50 within the 370 entries of bounce. The widest letter is 44 pixels,
      // so each has left the page before it is dropped.
      if (x >= -50 && x < 320) PutImage(int16_t(x), bounce[size_t(x + 50)], LetterSprites[size_t(k)], ModeCopy);
    }
    CopyPage(page, kScreenSegment);

    phase = uint8_t(phase + 2);
    const int w = wobble[phase];
    corners = FaceWindows(45 - w, 45 + w);
    a = uint8_t(a + 2);
    b = uint8_t(b + 4);
    c = uint8_t(c + 4);

    // A frame never takes less than two ticks, and time lost is not made up.
    while (uint16_t(TickCount - frame) < 2) pc::Spin();
    frame = uint16_t(frame + 2);
    TickCount = frame;

    if (SceneButtonDown()) abort = true;
    // The end is a fade down, and the loop runs on until level 2 has really been shown. FadeStep
    // starts at 2, so passing that level on the way up does not end the scene.
    if (SceneKeyWaiting() || abort || frame >= 666) FadeStep = shown == 2 ? 0 : -4;
  } while (!(FadeStep == 0 && shown == 2));
  pc::rt::FreeMem(texture, kCubeTextureBytes);
  // TexTriangle draws wherever this global points, so it goes back to its initial value.
  TriangleTarget = kScreenSegment;
  DiscardSceneKeys();
}
