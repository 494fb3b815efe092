// Imports kept from one build to the next, for a live preview: a file whose bytes on disk have not changed
// since it was imported is not read, converted and checked again, so a save costs the import of what was
// saved, not of the whole issue.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "tools/zeb-build/issue_model.h"

namespace zebbuild {

// Off unless a preview turns it on: a single build reads everything afresh.
bool& KeepImports();

// The blob imported under this identity from path, when path is as it was then.
std::optional<Blob> KeptImport(const std::string& identity, const std::filesystem::path& path);
// Keeps a blob imported without a problem.
void KeepImport(const std::string& identity, const std::filesystem::path& path, const Blob& blob);

}  // namespace zebbuild
