// The engine's command line: the platform takes out its own options (they begin with --), boots the
// virtual PC, attaches a front end and runs the program's main procedure with the rest as its parameters.
#pragma once
#include <string>
#include <string_view>

namespace frontends {

// Exit status 2: a bad platform option or a scenario script that does not parse.
constexpr int kUsageStatus = 2;

// program_path: the file the program takes for its own (its data bank, its settings); empty: the
// running executable.
// What --help shows between the platform options and the program's parameters ("ISSUE " for the engine
// that reads an issue it is given).
std::string& UsageArgument();

// The platform's own options: everything that begins with --, and -h and -V.
bool IsPlatformOption(std::string_view arg);

// Answers the command line when it asks only for --help or --version, or holds a bad option: what to
// exit with then; -1 when the program is to run.
int AnswerOptionsAlone(int argc, char** argv);

// Says what is wrong on stderr as "PROGRAM: what" (UsageError adds where to read about the options) and
// gives the exit status for it.
int UsageError(const std::string& what);
int FileError(const std::string& what);

int RunEngine(int argc, char** argv, void (*main_procedure)(), const std::string& program_path = {});

}  // namespace frontends
