// zeb-build: manifest in, issue executable out.
#pragma once
#include <string>
#include <vector>

#include "tools/zeb-build/problems.h"

namespace zebbuild {

struct BuildOptions {
  std::string engine;    // the engine image the issue table goes into
  std::string output;    // the issue executable to write
  std::string manifest;  // the TOML manifest
  bool check_only = false;
  // No program image: only the marker, the table and the bank, the form the web engine and
  // `zebrolux-engine ISSUE` read as data. engine is then not needed.
  bool data_only = false;
  // The artwork file an issue whose manifest names none is given, so that its scenes are not blank.
  std::string default_artwork{};
};

// Builds (or with check_only only checks) the issue; every problem found goes into problems. Returns the
// exit status: 0 when the issue was built (or is sound), 1 otherwise.
int Build(const BuildOptions& options, Problems& problems);

// The issue executable's bytes: the engine with the encoded table behind its marker, then the bank.
// Reports a missing marker or a table too large for its place. Artwork, when given, is the block that goes
// behind the engine's artwork marker.
bool Assemble(const std::vector<uint8_t>& engine, const std::string& engine_name, const std::vector<uint8_t>& table,
              const std::vector<uint8_t>& bank, std::vector<uint8_t>& out, Problems& problems,
              const std::vector<uint8_t>& artwork = {});

}  // namespace zebbuild
