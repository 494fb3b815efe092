// Reading an issue manifest (TOML) into an Issue, with every file it names imported and every value
// checked against what the engine relies on.
#pragma once
#include <optional>
#include <string>

#include "tools/zeb-build/issue_model.h"
#include "tools/zeb-build/manifest_fields.h"
#include "tools/zeb-build/problems.h"

namespace zebbuild {

// Returns nothing only when the manifest could not be read as TOML at all; otherwise the issue, with the
// problems found in it added to problems.
std::optional<Issue> ReadManifest(const std::string& manifest_path, Problems& problems);

// The menus (manifest_menu.cpp).
void ReadMenu(Context& ctx, const toml::table& table, const std::string& what, Menu& menu);

// The largest text the engine can stage, and how much of the stage a text of size bytes takes.
constexpr uint32_t kStageBytes = 313u * 1024u;
uint64_t StagedBytes(uint64_t size, bool character_only);

// A text the viewer shows in fewer rows than its screen: a warning, since the rest of the screen is empty.
void WarnShortText(Problems& problems, const Where& where, const std::string& what, uint64_t rows);

}  // namespace zebbuild
