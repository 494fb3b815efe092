// Running a built program as a child process: its exit status, what it printed, and a time limit that
// every caller must give, so a program that stops passing time fails its test instead of stalling the suite.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class TempFolder;

struct ChildRun {
  int status = -1;         // exit status, or 128 + signal number
  bool timed_out = false;  // killed at the time limit
  std::string out, err;
};

struct ChildOptions {
  std::filesystem::path directory{};  // empty: the test's own current directory
  std::string input{};                // what the child reads on standard input (else nothing)
  // Replaces the environment when not empty, as "NAME=VALUE" strings.
  std::vector<std::string> environment{};
  bool err_into_out = false;  // both streams into `out`, interleaved as a terminal would show them
  // A pseudo-terminal's second end: the child's controlling terminal and all three of its streams, in a
  // session of its own; `out`, `err` and `input` are then the caller's to handle on the first end.
  int terminal = -1;
  // An address-space limit (RLIMIT_AS) for the child when not 0: a run that would hold more fails there.
  uint64_t address_space_bytes = 0;
};

// This process's environment with `changes` made: "NAME=VALUE" sets NAME, a bare "NAME" removes it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);

// A program started in a process group of its own; a program name without a slash is looked up on PATH.
// Whatever is still running of it when the object goes is killed.
class Child {
 public:
  Child(const std::filesystem::path& program, const std::vector<std::string>& args, const ChildOptions& options = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  bool Running();           // not yet ended (an ended child is collected here)
  void Signal(int signal);  // to the program alone, not its group
  std::string Out() const;  // what it has printed so far
  std::string Err() const;
  // Waits for it to end; at the limit it is killed with all it started, and the run says so.
  ChildRun Wait(std::chrono::milliseconds limit);
  ChildRun Kill();  // ends it and all it started now

 private:
  ChildRun Collect(int wstatus, bool timed_out);
  std::unique_ptr<TempFolder> scratch_;
  pid_t pid_ = -1;
  bool ended_ = false, lost_ = false;  // lost: it could not be waited for
  int wstatus_ = 0;
};

ChildRun RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                  std::chrono::seconds limit, const ChildOptions& options = {});

}  // namespace testsupport
