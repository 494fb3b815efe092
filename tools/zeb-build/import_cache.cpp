/*
 * Holds imported blobs in memory by identity, each with the stamp its file had, and hands out a
 * copy while the file still has that stamp. KeptImport and KeepImport both do nothing until the
 * flag behind KeepImports() is set.
 */
#include "tools/zeb-build/import_cache.h"

#include <sys/stat.h>

#include <map>

namespace zebbuild {
namespace {

// What a save changes: an editor writes the file (its time, perhaps its size) or puts a new one in its place.
struct Stamp {
  dev_t device = 0;
  // A new file renamed over the old one shows here, even when its size is the same.
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  bool operator==(const Stamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

std::optional<Stamp> StampOf(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

struct Kept {
  Stamp stamp;
  Blob blob;
};
std::map<std::string, Kept>& Store() {
  static std::map<std::string, Kept> store;
  return store;
}

}  // namespace

bool& KeepImports() {
  static bool keep = false;
  return keep;
}

std::optional<Blob> KeptImport(const std::string& identity, const std::filesystem::path& path) {
  if (!KeepImports()) return std::nullopt;
  auto kept = Store().find(identity);
  std::optional<Stamp> now = StampOf(path);
  // A file that cannot be examined counts as changed, so the caller has to import it again.
  if (kept == Store().end() || !now || !(*now == kept->second.stamp)) return std::nullopt;
  return kept->second.blob;
}

void KeepImport(const std::string& identity, const std::filesystem::path& path, const Blob& blob) {
  if (!KeepImports()) return;
  // Replaces what was kept under this identity before.
  if (std::optional<Stamp> now = StampOf(path)) Store()[identity] = Kept{*now, blob};
}

}  // namespace zebbuild
