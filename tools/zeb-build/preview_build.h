// One build of a live preview: the issue as data (the form the engine reads an issue file in), the
// files it was made from, the map of its items, and the reader's settings carried over from the build
// before, since they live inside the issue file and the reader's choices must not be lost to a rebuild.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tools/zeb-build/place_map.h"
#include "tools/zeb-build/problems.h"

namespace zebbuild {

struct PreviewBuild {
  bool ok = false;
  std::string path;                            // the issue file written, when ok
  std::vector<std::filesystem::path> sources;  // the manifest and every file looked at for it
  std::vector<PlaceNode> map;
  std::string text;                     // the builder's messages, as it prints them
  std::vector<uint8_t> built_settings;  // the settings record as this build wrote it
  std::vector<std::string> tunes;       // each tune's kind and bytes, to tell which changed
};

// The settings the reader chose in from's file written into into's, as a build does; for a build made
// while the reader was still choosing.
void CarrySettings(const PreviewBuild& from, const PreviewBuild& into);

// The tunes of after that differ from before's, for the engine: "0,3", "" (none) or "*" when tunes
// were added, taken away or moved, which changes every number after them.
std::string ChangedTunes(const PreviewBuild& before, const PreviewBuild& after);

// Builds manifest into folder, as a file named after the issue (the window's title, the name the engine
// gives its own file). before: the last good build, whose settings record is carried over.
// output, when not empty: the issue executable is written there too, on engine.
PreviewBuild BuildPreview(const std::string& manifest, const std::string& folder, const PreviewBuild* before,
                          const std::string& engine, const std::string& output);

}  // namespace zebbuild
