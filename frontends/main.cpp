#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/engine.h"
#include "frontends/issue_file.h"
#include "frontends/issue_note.h"
#include "pc/host/quoted_name.h"
#include "frontends/preview/preview_link.h"
#include "program/shell/shell.h"

namespace {

// The first of the program's parameters (after the platform's options), which names the issue file.
int IssueArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") return i + 1 < argc ? i + 1 : 0;
    if (frontends::IsPlatformOption(arg)) continue;
    return i;
  }
  return 0;
}

// An ELF note (name "Zebrolux", type 1) the loader ignores; see issue_note.h.
struct ElfNote {
  unsigned name_size, desc_size, type;
  char name[12];
  char desc[frontends::kNoteSize];
};
__attribute__((used, section(".note.zebrolux"), aligned(4)))
const ElfNote kZebroluxNote = {9,
                               frontends::kNoteSize,
                               1,
                               "Zebrolux",
                               {'Z', 'E', 'B', 'R', 'O', 'L', 'U', 'X', '-', 'E', 'N', 'G', 'I', 'N', 'E', ':'}};

}  // namespace

// An issue is this engine with its table written in: it runs itself. The engine alone reads the issue
// file it is given as data (zebrolux-engine ISSUE [parameters]).
int main(int argc, char** argv) {
  if (!frontends::EngineHasNoIssue()) return frontends::RunEngine(argc, argv, ZebMain);
  frontends::UsageArgument() = "ISSUE ";
  // Options come first: a bad one, --help or --version is answered before any file is looked at.
  if (int early = frontends::AnswerOptionsAlone(argc, argv); early >= 0) return early;
  int at = IssueArgument(argc, argv);
  if (at == 0) return frontends::UsageError("no ISSUE named (the issue file to read)");
  const std::string given = argv[at];
  const std::string shown = pc::host::QuotedName(given);
  struct stat st;
  if (stat(given.c_str(), &st) != 0) return frontends::FileError(shown + ": " + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return frontends::FileError(shown + ": is a folder, not an issue");
  if (!S_ISREG(st.st_mode)) return frontends::FileError(shown + ": is not a file, not an issue");
  std::error_code ignored;
  std::string path = std::filesystem::canonical(given, ignored).string();
  std::string error;
  if (path.empty() || !frontends::TakeIssueTableFrom(path, &error))
    return frontends::FileError(shown + ": " + (error.empty() ? std::string("cannot be read") : error));
  frontends::preview::SetIssueLoader(frontends::TakeIssueTableFrom);  // a live preview's new builds
  std::vector<char*> rest(argv, argv + argc);
  rest.erase(rest.begin() + at);
  return frontends::RunEngine(int(rest.size()), rest.data(), ZebMain, path);
}
