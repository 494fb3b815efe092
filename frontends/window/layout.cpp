#include "frontends/window/layout.h"

#include <algorithm>
#include <cstdint>

namespace frontends::window {

Rect MonitorSize(int frame_w, int frame_h) {
  if (frame_w <= 0 || frame_h <= 0) return {};
  return {0, 0, frame_w, frame_w * 3 / 4};
}

int LargestScale(int base_w, int base_h, int area_w, int area_h) {
  if (base_w <= 0 || base_h <= 0) return 1;
  return std::max(1, std::min(area_w / base_w, area_h / base_h));
}

Rect FitFrame(int frame_w, int frame_h, int area_w, int area_h) {
  Rect base = MonitorSize(frame_w, frame_h);
  if (base.w == 0 || area_w <= 0 || area_h <= 0) return {};
  int w, h;
  if (base.w <= area_w && base.h <= area_h) {
    int scale = LargestScale(base.w, base.h, area_w, area_h);
    w = base.w * scale;
    h = base.h * scale;
  } else if (int64_t(area_w) * base.h <= int64_t(area_h) * base.w) {
    w = area_w;
    h = std::max(1, int(int64_t(area_w) * base.h / base.w));
  } else {
    h = area_h;
    w = std::max(1, int(int64_t(area_h) * base.w / base.h));
  }
  return {(area_w - w) / 2, (area_h - h) / 2, w, h};
}

}  // namespace frontends::window
