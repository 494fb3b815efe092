#include "frontends/window/mouse_overlay.h"

#include <array>

namespace frontends::window {
namespace {

// 'X' black edge, 'o' white body, ' ' the picture shows through. The hot spot is the top-left corner.
constexpr const char* kArrow[] = {
    "X          ", "XX         ", "XoX        ", "XooX       ", "XoooX      ", "XooooX     ",
    "XoooooX    ", "XooooooX   ", "XoooooooX  ", "XooooooooX ", "XoooooXXXXX", "XooXooX    ",
    "XoX XooX   ", "XX  XooX   ", "X    XooX  ", "     XooX  ", "      XX   ",
};

// The virtual screen is 640 wide whatever the mode; rows are the mode's own.
void ToFramePixel(const pc::vga::Frame& frame, const pc::mouse::CursorState& cursor, int& x, int& y) {
  x = frame.width >= 640 ? cursor.x : cursor.x * frame.width / 640;
  y = cursor.y;
}

constexpr int kCellW = 9, kCellH = 16;

void InvertCell(pc::vga::Frame& frame, int column, int row) {
  if (frame.width < 80 * kCellW || frame.height < 25 * kCellH) return;
  if (column < 0 || column >= 80 || row < 0 || row >= 25) return;
  std::array<uint32_t, 16> colours;
  for (int i = 0; i < 16; ++i) colours[i] = pc::vga::TextColour(i);
  for (int y = row * kCellH; y < (row + 1) * kCellH; ++y) {
    for (int x = column * kCellW; x < (column + 1) * kCellW; ++x) {
      uint32_t& p = frame.pixels[size_t(y) * frame.width + x];
      int index = -1;
      for (int i = 0; i < 16 && index < 0; ++i)
        if (colours[i] == p) index = i;
      p = index >= 0 ? colours[index ^ 7] : (~p & 0xFFFFFF);
    }
  }
}

void DrawArrow(pc::vga::Frame& frame, int hot_x, int hot_y) {
  for (int dy = 0; dy < int(std::size(kArrow)); ++dy) {
    for (int dx = 0; kArrow[dy][dx] != 0; ++dx) {
      char c = kArrow[dy][dx];
      int x = hot_x + dx, y = hot_y + dy;
      if (c == ' ' || x < 0 || y < 0 || x >= frame.width || y >= frame.height) continue;
      frame.pixels[size_t(y) * frame.width + x] = c == 'X' ? 0x000000 : 0xFFFFFF;
    }
  }
}

}  // namespace

void DrawMouseCursor(pc::vga::Frame& frame, pc::vga::DisplayMode mode, const pc::mouse::CursorState& cursor) {
  if (!cursor.visible || frame.width <= 0 || frame.height <= 0) return;
  if (frame.pixels.size() < size_t(frame.width) * frame.height) return;
  if (mode == pc::vga::DisplayMode::kText) {
    InvertCell(frame, cursor.x / 8, cursor.y / 8);
    return;
  }
  int x, y;
  ToFramePixel(frame, cursor, x, y);
  DrawArrow(frame, x, y);
}

}  // namespace frontends::window

namespace frontends::window {

pc::vga::FrameRows MouseCursorRows(const pc::vga::Frame& frame, pc::vga::DisplayMode mode,
                                   const pc::mouse::CursorState& cursor) {
  if (!cursor.visible) return {0, -1};
  if (mode == pc::vga::DisplayMode::kText) {
    int row = cursor.y / 8;
    return {row * kCellH, row * kCellH + kCellH - 1};
  }
  int x, y;
  ToFramePixel(frame, cursor, x, y);
  return {y, y + int(std::size(kArrow)) - 1};
}

}  // namespace frontends::window
