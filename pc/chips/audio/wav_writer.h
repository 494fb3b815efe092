// A 16-bit mono PCM WAV file written as samples come; the header's sizes are filled in on Finish.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pc::audio {

class WavWriter {
 public:
  bool Open(const std::string& path, uint32_t rate_hz, std::string& error);
  void Append(const int16_t* samples, size_t count);
  bool Finish();  // completes the header and closes; false when the file could not be written
  bool IsOpen() const { return out_ != nullptr; }

 private:
  std::FILE* out_ = nullptr;
  uint32_t rate_hz_ = 0;
  uint64_t data_bytes_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace pc::audio
