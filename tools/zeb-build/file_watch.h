// The files a live preview follows: told at once of a save, however the editor saves (in place, or a
// new file renamed over the old), through inotify on the folders that hold them.
#pragma once
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zebbuild {

class FileWatch {
 public:
  FileWatch();
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  bool Ok() const { return fd_ >= 0; }
  // Follows exactly these files from now on.
  void Follow(const std::vector<std::filesystem::path>& files);
  size_t Count() const { return files_.size(); }
  // The descriptor to poll for reading.
  int Descriptor() const { return fd_; }
  // Reads what inotify has; returns the first followed file that changed, or empty.
  std::string TakeChanges();

 private:
  int fd_ = -1;
  std::set<std::string> files_;
  std::vector<std::pair<int, std::string>> folders_;  // watch descriptor, folder
};

}  // namespace zebbuild
