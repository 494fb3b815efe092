// The magazine's own switches and its help screen.
#pragma once
#include <string>
#include <vector>

// Sets the switch flags from the parameters. Returns false when a parameter is not a known switch:
// the caller then shows the help screen and ends.
bool ParseSwitches(const std::vector<std::string>& params);

// The help screen, one line per entry, code page 437.
std::vector<std::string> HelpScreenLines();

// Start-up step: no parameters → the hint and a half-second pause; a bad switch → help and exit code 0.
void ReadCommandLine();
