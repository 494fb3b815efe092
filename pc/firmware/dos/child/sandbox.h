// The sandbox a program runs in where the host has one: bubblewrap, found at run time.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace pc::dos::child {

// bubblewrap's path when it is on PATH and can make its namespaces here (some containers forbid them).
std::optional<std::string> UsableSandbox();

struct SandboxedRun {
  std::vector<std::string> command;
  // The program takes the terminal as its controlling terminal inside, in a session of its own: bubblewrap
  // must then be started without one, so that Ctrl+C interrupts the program, not the sandbox around it.
  bool terminal_inside = false;
};

// The command that runs `program` with `args` inside the sandbox: no network, its own process, IPC and
// host name namespaces, the file system read-only, the reader's home and the desktop session's sockets out
// of sight, and `folder` as its current folder and /tmp, the one place it can write.
SandboxedRun SandboxedCommand(const std::string& bwrap, const std::string& program, const std::string& folder,
                              const std::vector<std::string>& args);

}  // namespace pc::dos::child
