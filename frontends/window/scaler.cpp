#include "frontends/window/scaler.h"

#include <algorithm>
#include <cstring>

namespace frontends::window {
namespace {

// Byte by byte with a weight for each, so that the compiler does many at a time.
void BlendBytes(const uint8_t* __restrict a, const uint8_t* __restrict b, const uint8_t* __restrict weights,
                uint8_t* __restrict out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t(a[i] + (((b[i] - a[i]) * weights[i]) >> 8));
}

// Byte by byte, so that the compiler does many at a time.
void BlendRows(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict out, size_t n,
               uint32_t weight) {
  uint32_t keep = 256 - weight;
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t((a[i] * keep + b[i] * weight) >> 8);
}

// Each byte a + (b - a) * weight / 256, rounded down, as BlendBytes does: two bytes at a time in the halves
// of a word, which (a * (256 - weight) + b * weight) / 256 computes exactly without carrying over.
uint32_t BlendPixel(uint32_t a, uint32_t b, uint32_t weight) {
  uint32_t keep = 256 - weight;
  uint32_t low = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
  uint32_t high = (((a >> 8) & 0xFF00FF) * keep + ((b >> 8) & 0xFF00FF) * weight) & 0xFF00FF00;
  return low | high;
}

// A row smoothed to exactly twice its width (a text frame at twice its size): every pixel pair gives the
// two between them a quarter and three quarters of the way, the ends stay as they are. No gathering, so
// the compiler does many pixels at a time.
void Twice(const uint32_t* __restrict in, uint32_t* __restrict out, int n) {
  out[0] = in[0];
  for (int k = 0; k < n - 1; ++k) {
    uint32_t a = in[k], b = in[k + 1];
    out[2 * k + 1] = BlendPixel(a, b, 64);
    out[2 * k + 2] = BlendPixel(a, b, 192);
  }
  out[2 * n - 1] = in[n - 1];
}

}  // namespace

bool FrameScaler::TapsAreTwice() const {
  if (!smooth_ || frame_w_ < 2 || picture_w_ != 2 * frame_w_) return false;
  auto is = [&](int x, int from, uint32_t weight) {
    return columns_[size_t(x)].from == from && columns_[size_t(x)].weight == weight;
  };
  if (!is(0, 0, 0) || !is(picture_w_ - 1, frame_w_ - 1, 0)) return false;
  for (int k = 0; k < frame_w_ - 1; ++k)
    if (!is(2 * k + 1, k, 64) || !is(2 * k + 2, k, 192)) return false;
  return true;
}

std::vector<FrameScaler::Tap> FrameScaler::Taps(int source, int target, bool smooth) {
  std::vector<Tap> taps(size_t(std::max(target, 0)));
  for (int i = 0; i < target; ++i) {
    Tap& tap = taps[size_t(i)];
    if (!smooth) {
      tap.from = int(int64_t(i) * source / target);
      continue;
    }
    // The target sample's centre in source samples, in 256ths: (i + 1/2) * source / target - 1/2.
    int64_t at = (int64_t(2 * i + 1) * source * 256) / (int64_t(2) * target) - 128;
    if (at < 0) continue;
    tap.from = int(at >> 8);
    tap.weight = uint32_t(at & 255);
    if (tap.from >= source - 1) tap = {source - 1, 0};
  }
  return taps;
}

bool FrameScaler::Configure(int frame_w, int frame_h, int picture_w, int picture_h, bool smooth) {
  if (frame_w == frame_w_ && frame_h == frame_h_ && picture_w == picture_w_ && picture_h == picture_h_ &&
      smooth == smooth_)
    return false;
  frame_w_ = frame_w;
  frame_h_ = frame_h;
  picture_w_ = picture_w;
  picture_h_ = picture_h;
  smooth_ = smooth;
  columns_ = Taps(frame_w, picture_w, smooth);
  rows_ = Taps(frame_h, picture_h, smooth);
  twice_ = TapsAreTwice();
  wide_.assign(size_t(std::max(frame_h, 0)) * size_t(std::max(picture_w, 0)), 0);
  left_.resize(columns_.size());
  right_.resize(columns_.size());
  column_weights_.resize(columns_.size() * sizeof(uint32_t));
  for (size_t x = 0; x < columns_.size(); ++x)
    std::fill_n(&column_weights_[x * sizeof(uint32_t)], sizeof(uint32_t), uint8_t(columns_[x].weight));
  return true;
}

void FrameScaler::TakeRows(const uint32_t* frame, int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, frame_h_ - 1);
  for (int y = first; y <= last; ++y) {
    const uint32_t* in = frame + size_t(y) * size_t(frame_w_);
    uint32_t* out = &wide_[size_t(y) * size_t(picture_w_)];
    if (!smooth_) {
      for (int x = 0; x < picture_w_; ++x) out[x] = in[columns_[size_t(x)].from];
      continue;
    }
    if (twice_) {
      Twice(in, out, frame_w_);
      continue;
    }
    // Each pixel's two neighbours gathered first, then blended with their weights many bytes at a time.
    for (int x = 0; x < picture_w_; ++x) {
      const Tap& tap = columns_[size_t(x)];
      left_[size_t(x)] = in[tap.from];
      right_[size_t(x)] = in[tap.weight ? tap.from + 1 : tap.from];
    }
    BlendBytes(reinterpret_cast<const uint8_t*>(left_.data()), reinterpret_cast<const uint8_t*>(right_.data()),
               column_weights_.data(), reinterpret_cast<uint8_t*>(out), size_t(picture_w_) * sizeof(uint32_t));
  }
}

void FrameScaler::DrawRows(uint32_t* picture, size_t pitch, int first, int last) const {
  first = std::max(first, 0);
  last = std::min(last, picture_h_ - 1);
  size_t bytes = size_t(picture_w_) * sizeof(uint32_t);
  for (int y = first; y <= last; ++y) {
    const Tap& tap = rows_[size_t(y)];
    const uint32_t* a = &wide_[size_t(tap.from) * size_t(picture_w_)];
    uint32_t* out = picture + size_t(y) * pitch;
    if (tap.weight == 0) {
      std::memcpy(out, a, bytes);
    } else {
      BlendRows(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(a + picture_w_),
                reinterpret_cast<uint8_t*>(out), bytes, tap.weight);
    }
  }
}

void FrameScaler::RowsReached(int first, int last, int& picture_first, int& picture_last) const {
  picture_first = picture_h_;
  picture_last = -1;
  for (int y = 0; y < picture_h_; ++y) {
    const Tap& tap = rows_[size_t(y)];
    int reaches = tap.weight ? tap.from + 1 : tap.from;
    if (reaches >= first && tap.from <= last) {
      picture_first = std::min(picture_first, y);
      picture_last = y;
    }
  }
}

}  // namespace frontends::window
