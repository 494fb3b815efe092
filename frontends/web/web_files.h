// The files the magazine writes in the reader's folder, handed to the reader as downloads once they
// stand still. The page's script says when a file was closed after writing, so that an idle page
// looks at nothing.
#pragma once
#include <string>

namespace frontends::web {

void StartFileWatch();
// At a retrace: looks at the folder when the page saw a write, and again until what was written stood
// still for a look.
void LookAtFiles();
// Offers the last of what was written, whether or not it stood still.
void StopFileWatch();
// A file the page takes by itself (a scenario's screenshot), never offered.
void IgnoreFile(const std::string& name);

}  // namespace frontends::web
