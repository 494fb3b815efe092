#include "tools/zeb-build/module_import.h"

#include <algorithm>
#include <cctype>

#include "program/sound/mod_loader.h"

namespace zebbuild {

namespace {

constexpr size_t kHeaderBytes = 1084;
constexpr uint32_t kMaxSampleBytes = 65535;

struct Layout {
  ModHeaderInfo info;
  uint64_t patterns_end = 0;  // where the sample data starts
  uint64_t samples = 0;       // bytes of sample data the header asks for
  int oversized_sample = 0;   // the first sample of 64 KB or more
};

Layout Read(const std::vector<uint8_t>& bytes) {
  Layout l;
  std::vector<uint8_t> header(bytes.begin(), bytes.begin() + long(std::min(bytes.size(), kHeaderBytes)));
  header.resize(kHeaderBytes, 0);
  l.info = ParseModHeader(header.data());
  l.patterns_end = l.info.header_bytes + uint64_t(l.info.patterns) * l.info.channels * 256;
  for (int i = 1; i <= l.info.samples; ++i) {
    size_t e = size_t(20 + 30 * (i - 1) + 22);
    uint32_t length = uint32_t(header[e] << 8 | header[e + 1]) * 2;
    if (length > kMaxSampleBytes && l.oversized_sample == 0) l.oversized_sample = i;
    l.samples += length;
  }
  return l;
}

}  // namespace

bool CheckModule(const std::vector<uint8_t>& bytes, const std::string& file, const Where& where, Problems& problems) {
  Where at{file.empty() ? where.file : file, 0, 0};
  if (bytes.size() < kHeaderBytes) {
    problems.Error(at, "the module is cut short: " + std::to_string(bytes.size()) +
                           " bytes, fewer than the 1084 of a module's header");
    return false;
  }
  Layout l = Read(bytes);
  if (l.info.status == kModTooManyChannels) {
    problems.Error(at, "the module has " + std::to_string(l.info.wanted_channels) +
                           " channels; the engine plays modules of 4 channels or fewer");
    return false;
  }
  if (l.info.bad_order >= 0) {
    int orders_at = l.info.samples == 15 ? 472 : 952;
    problems.Error(at, "order entry " + std::to_string(l.info.bad_order) + " names pattern " +
                           std::to_string(bytes[size_t(orders_at + l.info.bad_order)]) +
                           "; a module's patterns are numbered 0 to 127");
    return false;
  }
  if (l.oversized_sample != 0) {
    problems.Error(at, "sample " + std::to_string(l.oversized_sample) +
                           " is 64 KB or longer; the engine plays samples of at most 65534 bytes: shorten it");
    return false;
  }
  uint64_t needed = l.patterns_end + l.samples;
  if (bytes.size() < needed) {
    problems.Error(at, "the module is cut short: its header asks for " + std::to_string(needed) + " bytes (" +
                           std::to_string(l.info.patterns) + " patterns and " + std::to_string(l.samples) +
                           " bytes of samples), the file has " + std::to_string(bytes.size()));
    return false;
  }
  if (l.info.song_length == 0 || l.info.song_length > 128) {
    problems.Error(at, "the song length is " + std::to_string(l.info.song_length) + "; a module plays 1 to 128 orders");
    return false;
  }
  if (l.info.samples == 15) problems.Warning(at, "no tag at byte 1080: read as an old 15-sample module");
  return true;
}

uint32_t ModuleSampleBytes(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kHeaderBytes) return 0;
  Layout l = Read(bytes);
  return l.info.status == kModLoaded ? uint32_t(l.samples) : 0;
}

bool IsModuleName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return tail == ".mod";
}

}  // namespace zebbuild
