#include "installed.h"

#include <chrono>

#include "support/process.h"

namespace installtest {

namespace fs = std::filesystem;

Ran RunProgram(const std::vector<std::string>& argv, const fs::path& dir, int limit_s,
               const std::vector<std::string>* env) {
  testsupport::ChildOptions options;
  options.directory = dir;
  if (env) options.environment = *env;
  testsupport::ChildRun run =
      testsupport::RunChild(argv[0], {argv.begin() + 1, argv.end()}, std::chrono::seconds(limit_s), options);
  Ran ran;
  ran.out = run.out;
  ran.err = run.err;
  if (run.timed_out) ran.err += "\n(killed: still running after " + std::to_string(limit_s) + " s)";
  else ran.status = run.status;
  return ran;
}

bool InstallInto(const fs::path& prefix, std::string& error) {
  Ran ran = RunProgram({"cmake", "--install", ZEB_BINARY_DIR, "--prefix", prefix.string()}, ZEB_BINARY_DIR, 120);
  error = ran.err;
  return ran.status == 0;
}

void WriteSmallIssue(const fs::path& folder) {
  std::string menu;
  for (int row = 1; row <= 24; ++row) menu += "row " + std::to_string(row) + "\n";
  WriteWholeFile(folder / "menu.txt", menu);
  WriteWholeFile(folder / "a.txt", std::string("An article.\n") + kSmallIssueArticleLine + "\n");
  WriteWholeFile(folder / "issue.toml", R"([issue]
name = "SMALL"
title = "SMALL ISSUE"
[menu]
first_row = 3
left_x = 2
left_width = 20
screen = "menu.txt"
[[menu.left]]
kind = "article"
file = "a.txt"
)");
}

std::string SmallIssueScenario(const std::string& dump) {
  return std::string("until text \"row 5\" within 30s\nkey 1 Enter\nuntil text \"") + kSmallIssueArticleLine +
         "\" within 10s\ndump " + dump + "\n";
}

}  // namespace installtest
