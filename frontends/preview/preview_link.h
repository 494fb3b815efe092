// The engine's end of a live preview (zeb-build --watch): the builder tells it of each new build of the
// issue, or of the error that stopped one, over a pair of pipes; the engine restarts the program on the
// new build in the same window, brought back to the reader's place, and shows a build error over the
// last good issue until the next build mends it.
#pragma once
#include <cstdint>
#include <string>

#include "pc/core/machine.h"

namespace frontends::preview {

// The variable the builder names the pipes in: "READ_FD,WRITE_FD".
constexpr const char* kLinkVariable = "ZEB_PREVIEW_LINK";

// Looks for the link; without one nothing here does anything. shows_errors: a front end draws the build
// error (window, terminal); without one it goes to standard error.
void Attach(bool shows_errors);
bool Attached();

// At every vertical retrace: hears the builder, tells it where the reader is.
void OnRetrace();
// While the program walks back to the reader's place nothing is shown: the last picture stands until the
// new one is there.
bool HoldsFrames();
// A new build has come and the program is being ended for it: its end is not the reader's.
bool Reloading();

// How the engine that reads an issue as data takes a new file's issue table (frontends/issue_file.h);
// without one the table stays the one the engine started with.
using IssueLoader = bool (*)(const std::string& path, std::string* error);
void SetIssueLoader(IssueLoader loader);

// After the program has ended: true when it ended for a new build, with the machine booted again on it.
bool Reboot(const pc::MachineConfig& config, pc::BootInfo& info);

// The build error to show over the picture (UTF-8 lines), empty when the last build was good; the version
// changes whenever the text does.
const std::string& ErrorText();
uint64_t ErrorVersion();

}  // namespace frontends::preview
