// The cube's geometry: rotation on the trigonometry tables, the back-face test, and the affine
// textured triangle.
#include <cmath>
#include <utility>

#include "program/effects/effects.h"

std::array<double, 256> CosTable, SinTable;
uint16_t TriangleTarget = kScreenSegment;

void RotatePoint(double& x, double& y, double& z, uint8_t a, uint8_t b, uint8_t c) {
  const double t1 = x * CosTable[b] - z * SinTable[b];
  const double t3 = z * CosTable[b] + x * SinTable[b];
  x = t1 * CosTable[c] + y * SinTable[c];
  const double t2 = y * CosTable[c] - t1 * SinTable[c];
  y = t2 * CosTable[a] + t3 * SinTable[a];
  z = t3 * CosTable[a] - t2 * SinTable[a];
}

bool BackFacing(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3) {
  const int16_t d = int16_t(int16_t((y2 - y1) * (x3 - x1)) - int16_t((y3 - y1) * (x2 - x1)));
  return d > 0;
}

namespace {

// A value along an edge or a span, stepped exactly in integers: a + (b - a) * i / n.
int32_t Along(int32_t a, int32_t b, int32_t i, int32_t n) { return n == 0 ? a : a + (b - a) * i / n; }

struct Point {
  int32_t x, u, v;
};

Point OnEdge(const TriangleCorner& from, const TriangleCorner& to, int32_t y) {
  const int32_t rows = to.y - from.y, i = y - from.y;
  return {Along(from.x, to.x, i, rows), Along(from.u, to.u, i, rows), Along(from.v, to.v, i, rows)};
}

void SortByY(TriangleCorner& p, TriangleCorner& q, TriangleCorner& r) {
  for (int pass = 0; pass < 2; ++pass) {
    if (uint16_t(q.y) > uint16_t(r.y)) std::swap(q, r);
    if (uint16_t(p.y) > uint16_t(q.y)) std::swap(p, q);
    if (uint16_t(p.y) > uint16_t(r.y)) std::swap(p, r);
  }
}

}  // namespace

// No clipping: the caller keeps the triangle on the page.
void TexTriangle(TriangleCorner p, TriangleCorner q, TriangleCorner r, pc::FarPtr texture, uint8_t colour_offset) {
  SortByY(p, q, r);
  const uint8_t* texels = pc::Ptr(texture);
  for (int32_t y = p.y; y <= r.y; ++y) {
    Point a = OnEdge(p, r, y);
    Point b = y < q.y ? OnEdge(p, q, y) : OnEdge(q, r, y);
    if (a.x > b.x) std::swap(a, b);
    const int32_t width = b.x - a.x;
    uint8_t* row = pc::Ptr(TriangleTarget, uint16_t(y * kPageWidth));
    for (int32_t x = a.x; x <= b.x; ++x) {
      const int32_t i = x - a.x;
      const int32_t u = Along(a.u, b.u, i, width), v = Along(a.v, b.v, i, width);
      row[uint16_t(x)] = uint8_t(texels[uint32_t(v * kCubeTextureRow + u) & 0xFFFF] + colour_offset);
    }
  }
}
