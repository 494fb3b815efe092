// Running a built program as a child process: its exit status, what it printed, and a time limit that
// every caller must give, so a program that stops passing time fails its test instead of stalling the suite.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ChildRun {
  int status = -1;        // exit status, or 128 + signal number
  bool timed_out = false;  // killed at the time limit
  std::string out, err;
};

struct ChildOptions {
  std::filesystem::path directory;  // empty: the test's own current directory
  std::string input;                // what the child reads on standard input (else /dev/null)
  // Replaces the environment when not empty, as "NAME=VALUE" strings.
  std::vector<std::string> environment;
};

ChildRun RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                  std::chrono::seconds limit, const ChildOptions& options = {});

}  // namespace testsupport
