/*
 * Watches the folders of a set of files through inotify and picks out the events that concern
 * those files. Follow rebuilds folders_ and files_ together; TakeChanges joins an event's folder
 * and name to a path and looks it up in files_. That lookup compares text, so Follow first brings
 * each path to one absolute, normalized spelling.
 */
#include "tools/zeb-build/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace zebbuild {
namespace {
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;

std::string Absolute(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::path a = std::filesystem::absolute(p, ec);
  return (ec ? p : a).lexically_normal().string();
}
}  // namespace

FileWatch::FileWatch() { fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }

FileWatch::~FileWatch() {
  if (fd_ >= 0) ::close(fd_);
}

void FileWatch::Follow(const std::vector<std::filesystem::path>& files) {
  for (const auto& [wd, folder] : folders_) inotify_rm_watch(fd_, wd);
  folders_.clear();
  files_.clear();
  // A set, so a folder that holds several followed files is watched once.
  std::set<std::string> folders;
  for (const auto& file : files) {
    std::string path = Absolute(file);
    files_.insert(path);
    folders.insert(std::filesystem::path(path).parent_path().string());
  }
  for (const std::string& folder : folders) {
    int wd = inotify_add_watch(fd_, folder.c_str(), kEvents);
    if (wd >= 0) folders_.emplace_back(wd, folder);
  }
}

std::string FileWatch::TakeChanges() {
  std::string changed;
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (char* at = buffer; at < buffer + n;) {
      auto* event = reinterpret_cast<inotify_event*>(at);
      at += sizeof(inotify_event) + event->len;
      // An event without a name does not tell of a file inside the folder.
      if (event->len == 0) continue;
      for (const auto& [wd, folder] : folders_) {
        if (wd != event->wd) continue;
        std::string path = (std::filesystem::path(folder) / event->name).string();
        // Only the first match is kept, but the loop reads on until the queue is empty, so the
        // descriptor does not stay readable for old events.
        if (changed.empty() && files_.count(path)) changed = path;
      }
    }
  }
  return changed;
}

}  // namespace zebbuild
