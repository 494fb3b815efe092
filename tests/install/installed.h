// What the installed-user tests share: running a program with a time limit, a scratch prefix that
// `cmake --install` fills from this build, and a small issue's sources.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"

namespace installtest {

struct Ran {
  int status = -1;  // the exit status; -1 when it did not exit by itself in time
  std::string out, err;
};

// Runs argv[0] (looked up on PATH when it has no slash) in `dir`, with `env` as its whole environment
// when given, and kills it when it has not ended after `limit_s` seconds.
Ran RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& dir, int limit_s = 60,
               const std::vector<std::string>* env = nullptr);

using ScratchDir = testsupport::TempFolder;
using testsupport::ReadWholeFile;
using testsupport::WriteWholeFile;

// Installs this build into a scratch prefix; `error` says why when it could not.
bool InstallInto(const std::filesystem::path& prefix, std::string& error);

// The sources of an issue with one menu and one article, and a scenario that opens the article and
// dumps the screen to `dump` once its second line shows.
void WriteSmallIssue(const std::filesystem::path& folder);
std::string SmallIssueScenario(const std::string& dump);
constexpr const char* kSmallIssueArticleLine = "Two lines.";

}  // namespace installtest
