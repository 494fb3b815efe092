// zeb-build --watch: the issue built and opened in the engine, and built again at every save of a file it
// is made of, the running issue taking the new build at the reader's place.
#pragma once
#include <string>
#include <vector>

#include "tools/zeb-build/builder.h"

namespace zebbuild {

struct WatchOptions {
  bool on = false;
  std::string start_at;                   // --preview-at=MENU/ITEM
  std::vector<std::string> engine_args;   // the platform's options, handed to the engine
  std::vector<std::string> program_args;  // after --: the magazine's own switches
  bool rest_is_program = false;

  // Takes the argument when it is the preview's (or the engine's, for the preview).
  bool Take(const std::string& arg);
  // Something only a preview has use for was given.
  bool Given() const { return !engine_args.empty() || !start_at.empty(); }
};

// Runs until the reader ends the issue (or zeb-build is interrupted); returns the engine's exit status,
// or 2 for a bad command line.
int RunWatch(const BuildOptions& options, const WatchOptions& watch);

}  // namespace zebbuild
