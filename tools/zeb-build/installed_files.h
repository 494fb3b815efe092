// What zeb-build needs beside the issue's own sources, found from where zeb-build itself lies, so that
// neither a package nor a copied build tree carries the folder it was built in: installed, the engine
// stands beside it in bin/ and the shared files under share/zebrolux/; in a build tree, the engine and
// the web engine lie one folder up.
#pragma once
#include <string>

namespace zebbuild {

// The zebrolux-engine image to build on: beside zeb-build, one folder up, or on PATH; empty when none.
std::string FindEngine();

// The folder of the web engine's files (the page, its scripts, the module); the installed one first.
std::string FindWebEngine();

// The presentation artwork an issue gets when its manifest names none; empty outside an installation.
std::string FindDefaultArtwork();

}  // namespace zebbuild
