// zeb-build [--check] [--strict] [--search DIR] --engine ENGINE --output FILE MANIFEST.toml
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/zeb-build/builder.h"
#include "tools/zeb-build/search_folders.h"

namespace {

constexpr const char* kUsage =
    "usage: zeb-build [--check] [--strict] [--search DIR] --engine ENGINE --output FILE MANIFEST.toml\n"
    "  --engine ENGINE  the zebrolux-engine image the issue is built on\n"
    "  --output FILE    the issue executable to write (not needed with --check)\n"
    "  --check          check the manifest and every file it names, write nothing\n"
    "  --search DIR     look there for files not found beside the manifest (may be repeated)\n"
    "  --strict         count every warning as an error\n";

}  // namespace

int main(int argc, char** argv) {
  zebbuild::BuildOptions options;
  bool strict = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        std::cerr << "zeb-build: " << arg << " needs a value\n" << kUsage;
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (arg == "--check") {
      options.check_only = true;
    } else if (arg == "--strict") {
      strict = true;
    } else if (arg == "--engine" || arg == "--output") {
      if (!value(arg == "--engine" ? options.engine : options.output)) return 2;
    } else if (arg == "--search") {
      std::string folder;
      if (!value(folder)) return 2;
      zebbuild::SearchFolders().emplace_back(folder);
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "zeb-build: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else if (options.manifest.empty()) {
      options.manifest = arg;
    } else {
      std::cerr << "zeb-build: one manifest at a time (" << options.manifest << " and " << arg << ")\n";
      return 2;
    }
  }
  if (options.manifest.empty() || options.engine.empty() || (options.output.empty() && !options.check_only)) {
    if (options.manifest.empty()) std::cerr << "zeb-build: no manifest named\n";
    if (options.engine.empty())
      std::cerr << "zeb-build: --engine ENGINE is needed" << (options.check_only ? " with --check too" : "")
                << ": the issue table is checked against the engine image it goes into\n";
    if (options.output.empty() && !options.check_only) std::cerr << "zeb-build: --output FILE is needed\n";
    std::cerr << kUsage;
    return 2;
  }
  zebbuild::Problems problems;
  problems.SetStrict(strict);
  int status = zebbuild::Build(options, problems);
  std::cerr << problems.Text();
  if (status != 0) {
    std::cerr << "zeb-build: " << problems.ErrorCount() << (problems.ErrorCount() == 1 ? " problem" : " problems")
              << " in " << options.manifest << "; nothing written\n";
  } else if (!options.check_only) {
    std::error_code ec;
    std::cerr << "zeb-build: wrote " << options.output << " (" << std::filesystem::file_size(options.output, ec)
              << " bytes)\n";
  }
  return status;
}
