// A scratch issue folder: a manifest, the files it names, and a stand-in engine image with the table's
// marker and its room, so builds run without the real engine.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "program/bank/issue_layout.h"
#include "program/effects/artwork_layout.h"
#include "support/files.h"
#include "tools/zeb-build/builder.h"

namespace zebbuild {

class IssueFolder {
 public:
  explicit IssueFolder(const std::string& name) : folder_("zeb-build-" + name), dir_(folder_.Path()) {
    std::string engine = "MZ stand-in engine image ";
    engine += bank::kIssueTableMarker;
    engine += std::string(bank::kIssueTableCapacity, '\0');
    engine += artwork::kImageMarker;
    engine += std::string(artwork::kArtworkBytes, '\0');
    engine += " and the code behind it";
    Write("engine", engine);
    std::string menu;
    for (int row = 1; row <= 24; ++row) menu += "row " + std::to_string(row) + "\n";
    Write("menu.txt", menu);
    Write("a.txt", "An article.\nTwo lines.\n");
  }
  void Write(const std::string& name, const std::string& bytes) { testsupport::WriteWholeFile(dir_ / name, bytes); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<uint8_t> Read(const std::string& name) const { return testsupport::ReadFileBytes(dir_ / name); }

  // Builds issue.toml into "issue"; the problems' file names are the manifest's path as given.
  int Build(const std::string& manifest, Problems& problems, bool check_only = false) {
    Write("issue.toml", manifest);
    BuildOptions options{Path("engine"), Path("issue"), Path("issue.toml"), check_only};
    return zebbuild::Build(options, problems);
  }

 private:
  testsupport::TempFolder folder_;
  std::filesystem::path dir_;
};

// The smallest sound issue: one menu, one article.
inline const char* kSmallIssue = R"([issue]
name = "T"
title = "TEST"
[menu]
first_row = 3
left_x = 2
left_width = 20
screen = "menu.txt"
[[menu.left]]
kind = "article"
file = "a.txt"
)";

}  // namespace zebbuild
