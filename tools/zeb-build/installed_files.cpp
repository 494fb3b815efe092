/*
 * Finds the engine, the web engine's folder and the default artwork, starting from the folder of
 * the running program. FindEngine and FindDefaultArtwork return an empty string when nothing is
 * there; FindWebEngine returns a path in either case.
 */
#include "tools/zeb-build/installed_files.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace zebbuild {
namespace fs = std::filesystem;
namespace {

fs::path SelfFolder() {
  std::error_code ec;
  // The link leads to the program file itself, so a start through PATH or a symbolic link gives
  // the same folder.
  fs::path self = fs::canonical("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path();
}

bool Runnable(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

bool IsFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

std::string FindEngine() {
  fs::path self = SelfFolder();
  if (!self.empty()) {
    // For /usr/bin/zeb-build this tries /usr/bin/zebrolux-engine, then /usr/zebrolux-engine.
    for (const fs::path& at : {self / "zebrolux-engine", self.parent_path() / "zebrolux-engine"})
      if (Runnable(at)) return at.string();
  }
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && Runnable(fs::path(folder) / "zebrolux-engine"))
      return (fs::path(folder) / "zebrolux-engine").string();
  return {};
}

std::string FindWebEngine() {
  fs::path self = SelfFolder();
  const fs::path installed = self.parent_path() / "share/zebrolux/web";
  const fs::path built = self.parent_path() / "web-engine/site";
  // The built folder is chosen only when it has zebrolux.js and the installed one has not.
  if (IsFile(installed / "zebrolux.js") || !IsFile(built / "zebrolux.js")) return installed.string();
  return built.string();
}

std::string FindDefaultArtwork() {
  fs::path at = SelfFolder().parent_path() / "share/zebrolux/default.art";
  return IsFile(at) ? at.string() : std::string();
}

}  // namespace zebbuild
