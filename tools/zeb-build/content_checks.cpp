#include "tools/zeb-build/content_checks.h"

#include <cstdio>
#include <cstdlib>

#include "tools/zeb-build/sound_import.h"

namespace zebbuild {
namespace {

constexpr int kFullScale = 127;
// A jump of a quarter of full scale straight out of silence, or straight into it, is heard as a click.
constexpr int kJump = 32;
constexpr int kSilence = 2;
constexpr size_t kSilentRun = kEffectRateHz / 1000;  // 1 ms
// Colour 0 fills the whole screen for a frame before the rotozoom starts: anything brighter than a
// dark grey (of 255) flashes.
constexpr int kDarkLuma = 48;

int Sample(const std::vector<uint8_t>& samples, size_t i) { return int8_t(samples[i]); }

std::string Seconds(size_t sample) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", double(sample) / kEffectRateHz);
  return text;
}

bool SilentRun(const std::vector<uint8_t>& samples, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (std::abs(Sample(samples, i)) > kSilence) return false;
  return true;
}

}  // namespace

void WarnSoundFaults(const std::vector<uint8_t>& samples, const std::string& what, const Where& where,
                     Problems& problems) {
  if (samples.empty()) return;
  // A single sample at the limit may be a peak that just fits; two in a row are a flattened wave.
  size_t clipped = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    int v = Sample(samples, i);
    if (v != kFullScale && v != -kFullScale - 1) continue;
    bool left = i > 0 && Sample(samples, i - 1) == v, right = i + 1 < samples.size() && Sample(samples, i + 1) == v;
    clipped += left || right;
  }
  if (clipped > 0) {
    problems.Warning(where, what + ": " + std::to_string(clipped) +
                                " samples are clipped at full scale, heard as a crackle: lower its level");
  }

  // Before its first and after its last sample the sound is silence, so both ends count too.
  size_t n = samples.size();
  for (size_t i = 0; i < n; ++i) {
    if (std::abs(Sample(samples, i)) < kJump) continue;
    bool after_silence = i == 0 || (i >= kSilentRun && SilentRun(samples, i - kSilentRun, i));
    bool before_silence = i + 1 == n || (i + 1 + kSilentRun <= n && SilentRun(samples, i + 1, i + 1 + kSilentRun));
    if (after_silence || before_silence) {
      problems.Warning(where, what + ": it " + (after_silence ? "starts" : "stops") + " with a jump at " + Seconds(i) +
                                  ", heard as a click: fade it " + (after_silence ? "in" : "out") +
                                  " over a few milliseconds");
      return;
    }
  }
}

void WarnLightColourZero(const std::vector<uint8_t>& gif, const std::string& what, const Where& where,
                         Problems& problems) {
  if (gif.size() < 16 || (gif[10] & 0x80) == 0) return;
  int r = gif[13], g = gif[14], b = gif[15];
  int luma = (299 * r + 587 * g + 114 * b) / 1000;
  if (luma <= kDarkLuma) return;
  char colour[32];
  std::snprintf(colour, sizeof colour, "#%02X%02X%02X", unsigned(r), unsigned(g), unsigned(b));
  problems.Warning(where, what + ": colour 0 of the rotozoom's picture is " + colour +
                              "; the scene clears the screen and the texture's empty bands with it, so it flashes "
                              "before the scene and stripes the texture: make colour 0 black or nearly");
}

void WarnControlCodes(const std::vector<uint8_t>& cells, const std::string& what, const Where& where,
                      Problems& problems) {
  size_t count = 0, first = 0;
  for (size_t k = 0; k + 1 < cells.size(); k += 2) {
    if (cells[k] == 0 || cells[k] >= 0x20) continue;
    if (count++ == 0) first = k / 2;
  }
  if (count == 0) return;
  char code[8];
  std::snprintf(code, sizeof code, "%02Xh", unsigned(cells[first * 2]));
  problems.Warning(where, what + ": " + std::to_string(count) + (count == 1 ? " cell holds" : " cells hold") +
                              " a control code (the first " + code + " in row " + std::to_string(first / 80 + 1) +
                              ", column " + std::to_string(first % 80 + 1) +
                              "); the screen shows its picture, but the text version, a save and a print write "
                              "a dot: use other characters where the text is read outside the magazine");
}

}  // namespace zebbuild
