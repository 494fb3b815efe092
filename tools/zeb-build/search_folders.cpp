#include "tools/zeb-build/search_folders.h"

namespace zebbuild {

std::vector<std::filesystem::path>& SearchFolders() {
  static std::vector<std::filesystem::path> folders;
  return folders;
}

std::filesystem::path ResolveSource(const std::filesystem::path& manifest_folder, const std::string& name) {
  std::filesystem::path beside = (manifest_folder / name).lexically_normal();
  std::error_code ec;
  if (std::filesystem::exists(beside, ec) || std::filesystem::path(name).is_absolute()) return beside;
  std::vector<std::filesystem::path> folders = SearchFolders();
#ifdef ZEB_PROGRAMS_DIR
  folders.emplace_back(ZEB_PROGRAMS_DIR);
#endif
#ifdef ZEB_PICTURES_DIR
  folders.emplace_back(ZEB_PICTURES_DIR);
#endif
#ifdef ZEB_SOUNDS_DIR
  folders.emplace_back(ZEB_SOUNDS_DIR);
#endif
#ifdef ZEB_MODULES_DIR
  folders.emplace_back(ZEB_MODULES_DIR);
#endif
  for (const std::filesystem::path& folder : folders) {
    std::filesystem::path there = (folder / std::filesystem::path(name).filename()).lexically_normal();
    if (std::filesystem::is_regular_file(there, ec)) return there;
  }
  // Not found anywhere: the messages name the place beside the manifest.
  return beside;
}

}  // namespace zebbuild
