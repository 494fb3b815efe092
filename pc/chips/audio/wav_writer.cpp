#include "pc/chips/audio/wav_writer.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "pc/host/quoted_name.h"

namespace pc::audio {
namespace {
constexpr uint32_t kHeaderBytes = 44;
// WAV sizes are 32-bit; a longer capture stops growing at the largest size a reader accepts.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, uint16_t(v));
  Put16(p + 2, uint16_t(v >> 16));
}

std::array<uint8_t, kHeaderBytes> Header(uint32_t rate_hz, uint32_t data_bytes) {
  std::array<uint8_t, kHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  Put32(&h[4], 36 + data_bytes);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  Put32(&h[16], 16);  // format chunk size
  Put16(&h[20], 1);   // PCM
  Put16(&h[22], 1);   // mono
  Put32(&h[24], rate_hz);
  Put32(&h[28], rate_hz * 2);  // bytes a second
  Put16(&h[32], 2);            // bytes a frame
  Put16(&h[34], 16);           // bits a sample
  std::memcpy(&h[36], "data", 4);
  Put32(&h[40], data_bytes);
  return h;
}
}  // namespace

bool WavWriter::Open(const std::string& path, uint32_t rate_hz, std::string& error) {
  out_ = std::fopen(path.c_str(), "wb");
  if (!out_) {
    error = "cannot write " + pc::host::QuotedName(path) + ": " + std::strerror(errno);
    return false;
  }
  rate_hz_ = rate_hz;
  data_bytes_ = 0;
  auto h = Header(rate_hz, 0);
  return std::fwrite(h.data(), 1, h.size(), out_) == h.size();
}

void WavWriter::Append(const int16_t* samples, size_t count) {
  if (!out_) return;
  if (data_bytes_ + 2 * count > kMaxDataBytes) count = size_t((kMaxDataBytes - data_bytes_) / 2);
  bytes_.resize(count * 2);  // kept from call to call: the mixer hands over a few hundred samples at a time
  for (size_t i = 0; i < count; ++i) Put16(&bytes_[2 * i], uint16_t(samples[i]));
  std::fwrite(bytes_.data(), 1, bytes_.size(), out_);
  data_bytes_ += bytes_.size();
}

bool WavWriter::Finish() {
  if (!out_) return false;
  auto h = Header(rate_hz_, uint32_t(data_bytes_));
  bool ok = std::ferror(out_) == 0 && std::fseek(out_, 0, SEEK_SET) == 0 &&
            std::fwrite(h.data(), 1, h.size(), out_) == h.size();
  ok = std::fclose(out_) == 0 && ok;
  out_ = nullptr;
  return ok;
}

}  // namespace pc::audio
