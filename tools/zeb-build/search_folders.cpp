#include "tools/zeb-build/search_folders.h"

namespace zebbuild {
namespace {
// Where a build tree's own generated sources are (the sample issue's programs, pictures and sounds), found
// from the running program so that no build folder is written into it: a build tree is known by its
// CMakeCache.txt one folder above the program. An installed builder has none.
std::vector<std::filesystem::path> BuiltInFolders() {
  std::error_code ec;
  std::filesystem::path tree = std::filesystem::canonical("/proc/self/exe", ec).parent_path().parent_path();
  if (ec || !std::filesystem::is_regular_file(tree / "CMakeCache.txt", ec)) return {};
  return {tree / "tools/zeb-demo-program", tree / "content/ZEB-29-pictures", tree / "content/ZEB-29-sounds",
          tree / "content/ZEB-29-modules"};
}
}  // namespace

std::vector<std::filesystem::path>& SearchFolders() {
  static std::vector<std::filesystem::path> folders;
  return folders;
}

std::vector<std::filesystem::path>& SourcesLookedAt() {
  static std::vector<std::filesystem::path> looked_at;
  return looked_at;
}

std::filesystem::path ResolveSource(const std::filesystem::path& manifest_folder, const std::string& name) {
  std::filesystem::path beside = (manifest_folder / name).lexically_normal();
  SourcesLookedAt().push_back(beside);
  std::error_code ec;
  if (std::filesystem::exists(beside, ec) || std::filesystem::path(name).is_absolute()) return beside;
  std::vector<std::filesystem::path> folders = SearchFolders();
  for (const std::filesystem::path& folder : BuiltInFolders()) folders.push_back(folder);
  for (const std::filesystem::path& folder : folders) {
    std::filesystem::path there = (folder / std::filesystem::path(name).filename()).lexically_normal();
    if (std::filesystem::is_regular_file(there, ec)) {
      SourcesLookedAt().push_back(there);
      return there;
    }
  }
  // Not found anywhere: the messages name the place beside the manifest.
  return beside;
}

bool& AllowOutside() {
  static bool allow = false;
  return allow;
}

std::filesystem::path& IssueRoot() {
  static std::filesystem::path root;
  return root;
}

namespace {
bool Within(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}
}  // namespace

std::string RefusedSource(const std::filesystem::path& manifest_folder, const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path real = fs::weakly_canonical(path, ec);
  if (ec) return {};  // missing: the reader of the file says so
  if (!AllowOutside()) {
    std::vector<fs::path> folders = {manifest_folder};
    if (!IssueRoot().empty()) folders.push_back(IssueRoot());
    for (const fs::path& f : SearchFolders()) folders.push_back(f);
    for (const fs::path& f : BuiltInFolders()) folders.push_back(f);
    bool inside = false;
    for (const fs::path& folder : folders) {
      fs::path root = fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, ec);
      if (!ec && Within(real, root)) inside = true;
    }
    if (!inside)
      return "lies outside the manifest's folder and the --search folders (it leads to " + real.string() +
             "): copy the file into the issue folder, or give --allow-outside if you mean it";
  }
  fs::file_status status = fs::status(real, ec);
  if (!ec && fs::exists(status) && !fs::is_regular_file(status))
    return "is not a regular file (a device, a pipe or a folder): name a file";
  // Every size the bank stores is 32 bits: a larger file can never be an item.
  if (!ec && fs::is_regular_file(status) && fs::file_size(real, ec) > 0xFFFFFFFFull)
    return "is larger than any item can hold (4 GB)";
  return {};
}

}  // namespace zebbuild
