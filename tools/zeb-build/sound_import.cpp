#include "tools/zeb-build/sound_import.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

#include "program/bank/issue_layout.h"

namespace zebbuild {
namespace {

std::string Seconds(size_t frames, double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", double(frames) / rate);
  return text;
}

std::vector<float> Resample(const std::vector<float>& mono, int rate_hz, std::string& error) {
  if (rate_hz == int(kEffectRateHz)) return mono;
  double ratio = double(kEffectRateHz) / rate_hz;
  std::vector<float> out(size_t(std::ceil(double(mono.size()) * ratio)) + 16);
  SRC_DATA data{};
  data.data_in = mono.data();
  data.input_frames = long(mono.size());
  data.data_out = out.data();
  data.output_frames = long(out.size());
  data.src_ratio = ratio;
  int failed = src_simple(&data, SRC_SINC_BEST_QUALITY, 1);
  if (failed) {
    error = src_strerror(failed);
    return {};
  }
  out.resize(size_t(data.output_frames_gen));
  return out;
}

}  // namespace

bool IsAudioFileName(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  static const std::array<const char*, 7> kEndings = {".wav", ".aif", ".aiff", ".au", ".flac", ".ogg", ".voc"};
  return std::find(kEndings.begin(), kEndings.end(), ext) != kEndings.end();
}

bool CheckSampleLength(size_t bytes, const std::string& name, const std::string& what, const Where& where,
                       Problems& problems) {
  if (bytes == 0) {
    problems.Error(where, what + ": '" + name + "' holds no sound: give a sound, or \"\" for a silent built-in effect");
    return false;
  }
  if (bytes > kMaxEffectBytes) {
    problems.Error(where, what + ": '" + name + "' lasts " + Seconds(bytes, kEffectRateHz) +
                              "; a sound effect may last at most " + std::to_string(kMaxEffectSeconds) +
                              " s: shorten it");
    return false;
  }
  return true;
}

bool ImportSound(const std::filesystem::path& path, const std::string& name, const std::string& what,
                 const Where& where, Problems& problems, std::vector<uint8_t>& samples) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.string().c_str(), SFM_READ, &info), sf_close);
  if (!file) {
    problems.Error(where, what + ": '" + name + "' is not a sound file that can be read (" + sf_strerror(nullptr) +
                              "): give a WAV file, 8 or 16 bit, mono or stereo");
    return false;
  }
  if (info.samplerate <= 0 || info.channels <= 0) {
    problems.Error(where, what + ": '" + name + "' gives no sample rate or no channels: give a WAV file");
    return false;
  }
  // Checked before reading, so a long recording is refused without reading it all.
  size_t frames = size_t(info.frames);
  if (double(frames) / info.samplerate > kMaxEffectSeconds + 0.5) {
    return CheckSampleLength(size_t(double(frames) * kEffectRateHz / info.samplerate), name, what, where, problems);
  }
  std::vector<float> interleaved(frames * size_t(info.channels));
  sf_count_t got = sf_readf_float(file.get(), interleaved.data(), sf_count_t(frames));
  if (got < 0 || size_t(got) < frames) {
    problems.Error(where, what + ": '" + name + "' ends before its stated length (" + sf_strerror(file.get()) +
                              "): save the file again");
    return false;
  }
  std::vector<float> mono(frames);
  for (size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (int c = 0; c < info.channels; ++c) sum += interleaved[f * size_t(info.channels) + size_t(c)];
    mono[f] = sum / float(info.channels);
  }
  std::string error;
  std::vector<float> resampled = Resample(mono, info.samplerate, error);
  if (!error.empty()) {
    problems.Error(where, what + ": '" + name + "' could not be resampled to 11025 Hz (" + error + ")");
    return false;
  }
  if (!CheckSampleLength(resampled.size(), name, what, where, problems)) return false;
  samples.resize(resampled.size());
  for (size_t i = 0; i < resampled.size(); ++i) {
    long v = std::lround(double(resampled[i]) * 128.0);
    samples[i] = uint8_t(int8_t(std::clamp(v, -128L, 127L)));
  }
  return true;
}

std::vector<uint8_t> OnDemandEffect(const std::vector<uint8_t>& samples) {
  uint32_t length = uint32_t(samples.size());
  uint16_t high = uint16_t((length >> 16) ^ bank::kEffectWordMask);
  uint16_t low = uint16_t((length & 0xFFFF) ^ bank::kEffectWordMask);
  std::vector<uint8_t> stored(4 + samples.size());
  stored[0] = uint8_t(high);
  stored[1] = uint8_t(high >> 8);
  stored[2] = uint8_t(low);
  stored[3] = uint8_t(low >> 8);
  std::copy(samples.begin(), samples.end(), stored.begin() + 4);
  return stored;
}

std::optional<uint32_t> OnDemandEffectLength(const std::vector<uint8_t>& stored) {
  if (stored.size() < 4) return std::nullopt;
  uint32_t high = uint16_t((stored[0] | stored[1] << 8) ^ bank::kEffectWordMask);
  uint32_t low = uint16_t((stored[2] | stored[3] << 8) ^ bank::kEffectWordMask);
  uint32_t length = high << 16 | low;
  if (length == 0 || length >= 0x80000000u || length > stored.size() - 4) return std::nullopt;
  return length;
}

}  // namespace zebbuild
