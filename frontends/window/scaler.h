// The frame enlarged into the window's own pixels, for a display drawn by the processor: crisp where the
// picture is a whole multiple of the frame, smoothed (each pixel the blend of its four nearest, centre on
// centre) where the 4:3 tube stretches it unevenly. Each frame row is kept enlarged across, so that a
// change costs only the rows it touched and the window rows that show them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace frontends::window {

class FrameScaler {
 public:
  // True when anything changed, so that every row must be enlarged and drawn again.
  bool Configure(int frame_w, int frame_h, int picture_w, int picture_h, bool smooth);
  // Enlarges frame rows first..last (clipped) across; frame holds frame_w x frame_h pixels.
  void TakeRows(const uint32_t* frame, int first, int last);
  // Draws picture rows first..last (clipped) into picture, its top left pixel, pitch pixels a row.
  void DrawRows(uint32_t* picture, size_t pitch, int first, int last) const;
  // The picture rows whose pixels frame rows first..last reach.
  void RowsReached(int first, int last, int& picture_first, int& picture_last) const;

 private:
  struct Tap {
    int from = 0;         // the nearer source sample above or left
    uint32_t weight = 0;  // of the next one, in 256ths
  };
  static std::vector<Tap> Taps(int source, int target, bool smooth);
  bool TapsAreTwice() const;  // the columns' taps are those of Twice in scaler.cpp

  int frame_w_ = 0, frame_h_ = 0, picture_w_ = 0, picture_h_ = 0;
  bool smooth_ = false;
  bool twice_ = false;
  std::vector<Tap> columns_, rows_;
  std::vector<uint32_t> wide_;           // frame_h_ rows of picture_w_ pixels
  std::vector<uint32_t> left_, right_;   // a row's neighbours to blend, gathered
  std::vector<uint8_t> column_weights_;  // each column's weight, once for each of its pixel's bytes
};

}  // namespace frontends::window
