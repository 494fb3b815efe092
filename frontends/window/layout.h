// Where the frame goes in the window: a 4:3 monitor picture, enlarged by whole multiples.
#pragma once

namespace frontends::window {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Size of the frame at scale 1 as a 4:3 monitor shows it (720x400 text fills the tube as 720x540).
Rect MonitorSize(int frame_w, int frame_h);
// The largest whole scale at which a monitor picture of base_w x base_h fits in the area (at least 1).
int LargestScale(int base_w, int base_h, int area_w, int area_h);
// The frame's place in an area: the largest whole scale that fits, centred with black bars around it;
// shrunk keeping 4:3 when even scale 1 does not fit.
Rect FitFrame(int frame_w, int frame_h, int area_w, int area_h);

}  // namespace frontends::window
