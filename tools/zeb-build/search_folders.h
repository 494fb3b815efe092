// Where a file the manifest names is looked for: beside the manifest first, then in the folders given
// with --search, then in the build tree's folder of the project's own programs.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace zebbuild {

std::vector<std::filesystem::path>& SearchFolders();  // --search, in the order given
std::filesystem::path ResolveSource(const std::filesystem::path& manifest_folder, const std::string& name);
// Every place ResolveSource looked at since the list was last cleared (what a live preview watches: a
// file that appears beside the manifest takes over from the one found in a search folder).
std::vector<std::filesystem::path>& SourcesLookedAt();

// An issue folder may come from anyone: a name that leads out of it (an absolute name, a .. too many,
// a link to elsewhere) would store the editor's own files in the issue. --allow-outside permits it.
bool& AllowOutside();
// The folder of the manifest being read: descriptions in its sub-folders may name its files too.
std::filesystem::path& IssueRoot();
// Why the file the manifest names cannot be read (outside the folders, not a regular file, too large),
// or empty when it can.
std::string RefusedSource(const std::filesystem::path& manifest_folder, const std::filesystem::path& path);

}  // namespace zebbuild
