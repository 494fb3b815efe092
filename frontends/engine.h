// The engine's command line: the platform takes out its own options (they begin with --), boots the
// virtual PC, attaches a front end and runs the program's main procedure with the rest as its parameters.
#pragma once

namespace frontends {

// Exit status 2: a bad platform option or a scenario script that does not parse.
constexpr int kUsageStatus = 2;

int RunEngine(int argc, char** argv, void (*main_procedure)());

}  // namespace frontends
