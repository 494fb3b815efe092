// A single-producer, single-consumer ring of samples between the machine (which writes as virtual time
// passes) and the host's audio callback (which only reads). The reader holds a fixed latency: it starts
// once the ring holds the latency's worth, plays silence and fills up again after running dry, and skips
// ahead when the writer has got too far in front, so what is heard stays a steady distance behind.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc::audio {

class SampleRing {
 public:
  SampleRing(size_t capacity, size_t latency);
  // Writer side. Samples that do not fit are dropped.
  void Write(const int16_t* samples, size_t count);
  // Reader side.
  void Read(int16_t* out, size_t count);
  size_t Filled() const;
  void Clear();                                            // only while no reader runs
  void SetLatency(size_t latency) { latency_ = latency; }  // likewise

 private:
  void CopyIn(size_t at, const int16_t* samples, size_t count);
  void CopyOut(size_t at, int16_t* out, size_t count) const;

  std::vector<int16_t> buffer_;
  size_t latency_;
  std::atomic<size_t> write_pos_{0};
  std::atomic<size_t> read_pos_{0};
  bool primed_ = false;  // reader's own
};

}  // namespace pc::audio
