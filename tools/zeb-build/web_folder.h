// zeb-build --web: the folder a static web server serves, so that a reader opens the issue as a page.
#pragma once
#include <string>

#include "tools/zeb-build/problems.h"

namespace zebbuild {

// The web engine's files (the page, its script, the engine script and module) as scripts/build-web
// makes them.
std::string DefaultWebEngineFolder();

// The name the issue's data gets in the folder: the manifest's folder name when it is a plain file name.
std::string WebIssueName(const std::string& manifest);

// Copies the web engine from site into folder and writes the page for the issue data file issue_name,
// already written there (its title from the manifest), with a gzip copy of every file and a note for
// whoever sets up the server.
bool WriteWebFolder(const std::string& folder, const std::string& site, const std::string& issue_name,
                    const std::string& manifest, Problems& problems);

}  // namespace zebbuild
