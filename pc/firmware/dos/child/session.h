// A child program run on the machine's own screen: on a terminal of its own drawn into text memory, with
// the reader's keys, its output paced, and everything it starts ended with it.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace pc::dos::child {

struct Command {
  std::string program;                   // host path
  std::vector<std::string> args;         // after the program's name
  std::vector<std::string> environment;  // "NAME=VALUE"
  std::optional<std::string> sandbox;    // bubblewrap's path, or run with the reader's rights
};

// Output past this many bytes a second waits: a child that floods its terminal slows down, the machine
// does not.
constexpr size_t kOutputBytesPerSecond = 64 * 1024;

// Runs the command and waits for it while the machine's time goes on. Returns 0 with the child's wait
// status in *status, or the error number of a start that failed. A host that closes the machine meanwhile
// (the time-passing call throws) ends the child and all it started before the exception goes on.
int RunOnScreen(const Command& command, int* status);

// Whether a child has the screen and the keyboard now.
bool OnScreen();

}  // namespace pc::dos::child
