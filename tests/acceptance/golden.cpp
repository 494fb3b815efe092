#include "golden.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace acceptance {
namespace {

const fs::path kHashes = fs::path(ZEB_SOURCE_DIR) / "tests" / "golden" / "hashes.txt";

std::string Hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

bool Blessing() {
  const char* bless = std::getenv("ZEB_BLESS");
  return bless != nullptr && std::string(bless) == "1";
}

// The tests of one run may bless at the same time in separate processes: the file is read and
// rewritten under an exclusive lock.
class LockedFile {
 public:
  explicit LockedFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  std::string Read() {
    std::string text;
    char buffer[4096];
    ::lseek(fd_, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
  }
  bool Write(const std::string& text) {
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return false;
    return ::write(fd_, text.data(), text.size()) == ssize_t(text.size());
  }

 private:
  int fd_;
};

}  // namespace

uint64_t PixelHash(const Image& image) {
  uint64_t hash = 0xcbf29ce484222325ull;
  auto mix = [&](uint8_t byte) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  };
  for (uint32_t dimension : {uint32_t(image.width), uint32_t(image.height)})
    for (int shift = 0; shift < 32; shift += 8) mix(uint8_t(dimension >> shift));
  for (uint32_t pixel : image.pixels) {
    mix(uint8_t(pixel >> 16));
    mix(uint8_t(pixel >> 8));
    mix(uint8_t(pixel));
  }
  return hash;
}

std::string CheckGolden(const std::string& name, const Image& image) {
  const std::string seen = Hex(PixelHash(image));
  if (!Blessing() && !fs::exists(kHashes)) return "no " + kHashes.string() + "; record the hashes with ZEB_BLESS=1";
  LockedFile file(kHashes);
  if (!file.ok()) return "cannot open " + kHashes.string();
  std::istringstream lines(file.Read());
  std::vector<std::string> kept;  // the file's lines, this screen's line with the hash seen
  std::string recorded;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string line_name, line_hash;
    if (fields >> line_name >> line_hash && line_name == name) {
      recorded = line_hash;
      line = name + " " + seen;
    }
    kept.push_back(line);
  }
  if (Blessing()) {
    if (recorded == seen) return {};
    if (recorded.empty()) kept.push_back(name + " " + seen);
    std::string text;
    for (const std::string& line : kept) text += line + "\n";
    if (!file.Write(text)) return "cannot write " + kHashes.string();
    return {};
  }
  if (recorded.empty()) return "no golden hash for " + name + "; record it with ZEB_BLESS=1";
  if (recorded != seen) return name + ": expected hash " + recorded + ", saw " + seen + " (ZEB_BLESS=1 re-records it)";
  return {};
}

}  // namespace acceptance
