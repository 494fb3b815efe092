#include "pc/chips/audio/ring.h"

#include <algorithm>

namespace pc::audio {

SampleRing::SampleRing(size_t capacity, size_t latency) : buffer_(capacity), latency_(latency) {}

// The ring's positions only grow; a run of samples wraps at most once.
void SampleRing::CopyIn(size_t at, const int16_t* samples, size_t count) {
  size_t start = at % buffer_.size(), first = std::min(count, buffer_.size() - start);
  std::copy_n(samples, first, buffer_.data() + start);
  std::copy_n(samples + first, count - first, buffer_.data());
}
void SampleRing::CopyOut(size_t at, int16_t* out, size_t count) const {
  size_t start = at % buffer_.size(), first = std::min(count, buffer_.size() - start);
  std::copy_n(buffer_.data() + start, first, out);
  std::copy_n(buffer_.data(), count - first, out + first);
}

size_t SampleRing::Filled() const {
  return write_pos_.load(std::memory_order_acquire) - read_pos_.load(std::memory_order_acquire);
}

void SampleRing::Write(const int16_t* samples, size_t count) {
  size_t w = write_pos_.load(std::memory_order_relaxed);
  size_t r = read_pos_.load(std::memory_order_acquire);
  size_t room = buffer_.size() - (w - r);
  count = std::min(count, room);
  CopyIn(w, samples, count);
  write_pos_.store(w + count, std::memory_order_release);
}

void SampleRing::Read(int16_t* out, size_t count) {
  size_t r = read_pos_.load(std::memory_order_relaxed);
  size_t w = write_pos_.load(std::memory_order_acquire);
  size_t filled = w - r;
  if (!primed_ && filled >= latency_) primed_ = true;
  // Too far behind the writer: drop the oldest so the delay comes back to the latency.
  if (primed_ && filled > 2 * latency_ + count) {
    r = w - latency_;
    filled = latency_;
  }
  size_t n = primed_ ? std::min(count, filled) : 0;
  CopyOut(r, out, n);
  std::fill(out + n, out + count, int16_t(0));
  if (primed_ && n < count) primed_ = false;  // ran dry: wait for the latency's worth again
  read_pos_.store(r + n, std::memory_order_release);
}

void SampleRing::Clear() {
  read_pos_.store(write_pos_.load());
  primed_ = false;
}

}  // namespace pc::audio
