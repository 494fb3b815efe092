#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/engine.h"
#include "frontends/issue_file.h"
#include "frontends/preview/preview_link.h"
#include "program/shell/shell.h"

namespace {

// The first of the program's parameters (after the platform's -- options), when it names a file.
int IssueArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") return i + 1 < argc ? i + 1 : 0;
    if (arg.substr(0, 2) == "--") continue;
    struct stat st;
    return stat(argv[i], &st) == 0 && S_ISREG(st.st_mode) ? i : 0;
  }
  return 0;
}

}  // namespace

// An issue is this engine with its table written in: it runs itself. The engine alone reads the issue
// file it is given as data (zebrolux-engine ISSUE [parameters]).
int main(int argc, char** argv) {
  if (!frontends::EngineHasNoIssue()) return frontends::RunEngine(argc, argv, ZebMain);
  int at = IssueArgument(argc, argv);
  frontends::UsageArgument() = "ISSUE ";
  for (int i = 1; at == 0 && i < argc; ++i)
    if (std::string_view(argv[i]) == "--help") return frontends::RunEngine(argc, argv, ZebMain);
  if (at == 0) {
    std::fprintf(stderr, "usage: %s [platform options] ISSUE [program parameters]\n", argc > 0 ? argv[0] : "zebrolux-engine");
    return frontends::kUsageStatus;
  }
  std::error_code ignored;
  std::string path = std::filesystem::canonical(argv[at], ignored).string();
  std::string error;
  if (path.empty() || !frontends::TakeIssueTableFrom(path, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.empty() ? argv[at] : error.c_str());
    return frontends::kUsageStatus;
  }
  frontends::preview::SetIssueLoader(frontends::TakeIssueTableFrom);  // a live preview's new builds
  std::vector<char*> rest(argv, argv + argc);
  rest.erase(rest.begin() + at);
  return frontends::RunEngine(int(rest.size()), rest.data(), ZebMain, path);
}
