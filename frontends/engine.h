// The engine's command line: the platform takes out its own options (they begin with --), boots the
// virtual PC, attaches a front end and runs the program's main procedure with the rest as its parameters.
#pragma once
#include <string>

namespace frontends {

// Exit status 2: a bad platform option or a scenario script that does not parse.
constexpr int kUsageStatus = 2;

// program_path: the file the program takes for its own (its data bank, its settings); empty: the
// running executable.
// What --help shows between the platform options and the program's parameters ("ISSUE " for the engine
// that reads an issue it is given).
std::string& UsageArgument();

int RunEngine(int argc, char** argv, void (*main_procedure)(), const std::string& program_path = {});

}  // namespace frontends
