// A message for a reader who started the program from the desktop, where nobody reads stderr.
#pragma once
#include <string>

namespace frontends {

// Shows the text in a dialog through the first of the desktop's own message tools that is installed, and
// waits for it; does nothing when no display is named or stderr is a terminal (the reader saw it there).
void ShowDesktopNotice(const std::string& title, const std::string& text);

}  // namespace frontends
