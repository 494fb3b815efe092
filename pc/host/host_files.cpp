#include "pc/host/host_files.h"

#include <cerrno>
#include <cstdio>

namespace pc::hostfile {

std::optional<std::string> Read(const std::string& path, size_t max_bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  size_t n;
  bool too_large = false;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (n > max_bytes - bytes.size()) {
      too_large = true;
      break;
    }
    bytes.append(chunk, n);
  }
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (too_large) errno = EFBIG;
  if (failed || too_large) return std::nullopt;
  return bytes;
}

bool Write(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return (std::fclose(f) == 0) && ok;
}

}  // namespace pc::hostfile
