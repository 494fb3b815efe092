// Sound effects in the engine's form: 8-bit signed mono samples at 11025 Hz. Audio files of any rate,
// 8 or 16 bit, mono or stereo, are read with libsndfile and resampled with libsamplerate.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/zeb-build/problems.h"

namespace zebbuild {

constexpr uint32_t kEffectRateHz = 11025;
// Effects mark a moment; a longer sound is a mistake (a tune exported as an effect) and costs the
// reader's extended memory for the whole run.
constexpr uint32_t kMaxEffectSeconds = 30;
constexpr size_t kMaxEffectBytes = size_t(kMaxEffectSeconds) * kEffectRateHz;

// The file endings read as audio when no format is given.
bool IsAudioFileName(const std::filesystem::path& path);

// Reads and converts; reports "not audio", an empty sound or one too long against `what` and the file.
bool ImportSound(const std::filesystem::path& path, const std::string& name, const std::string& what,
                 const Where& where, Problems& problems, std::vector<uint8_t>& samples);
// Checks raw sample bytes against the same limits.
bool CheckSampleLength(size_t bytes, const std::string& name, const std::string& what, const Where& where,
                       Problems& problems);

// An on-demand effect's stored form: the length's high word, its low word (each XORed with the mask,
// little-endian), then the samples as they are.
std::vector<uint8_t> OnDemandEffect(const std::vector<uint8_t>& samples);
// The sample length the stored form's words give, or nullopt when they do not fit the bytes behind them.
std::optional<uint32_t> OnDemandEffectLength(const std::vector<uint8_t>& stored);

}  // namespace zebbuild
