// Where a file the manifest names is looked for: beside the manifest first, then in the folders given
// with --search, then in the build tree's folder of the project's own programs.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace zebbuild {

std::vector<std::filesystem::path>& SearchFolders();  // --search, in the order given
std::filesystem::path ResolveSource(const std::filesystem::path& manifest_folder, const std::string& name);

}  // namespace zebbuild
