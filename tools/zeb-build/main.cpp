// zeb-build [--check] [--strict] [--search DIR] [--allow-outside] (--engine ENGINE --output FILE | --web DIR)
//           MANIFEST.toml
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/zeb-build/builder.h"
#include "tools/zeb-build/search_folders.h"
#include "tools/zeb-build/watch.h"
#include "tools/zeb-build/web_folder.h"

namespace {

constexpr const char* kUsage =
    "usage: zeb-build [--check] [--strict] [--search DIR] (--engine ENGINE --output FILE | --web DIR) MANIFEST.toml\n"
    "  --engine ENGINE  the zebrolux-engine image the issue is built on\n"
    "  --output FILE    the issue executable to write (not needed with --check)\n"
    "  --web DIR        write the folder a web server serves: the page, the web engine, the issue's data\n"
    "  --web-engine DIR where the web engine's files are (default: the one scripts/build-web makes)\n"
    "  --check          check the manifest and every file it names, write nothing\n"
    "  --search DIR     look there for files not found beside the manifest (may be repeated)\n"
    "  --strict         count every warning as an error\n"
    "  --allow-outside  read files the manifest names outside its folder and the --search folders\n"
    "  --watch          build, open the issue in ENGINE and show every save in it at the reader's place\n"
    "  --preview-at=MENU/ITEM  with --watch: open at that item (labels or numbers)\n"
    "  --video=V, --scale=N, --machine=...  with --watch: the engine's options (-- SWITCHES: the magazine's)\n";

}  // namespace

int main(int argc, char** argv) {
  zebbuild::BuildOptions options;
  zebbuild::WatchOptions watch;
  std::string web_folder, web_engine = zebbuild::DefaultWebEngineFolder();
  bool strict = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (watch.Take(arg)) continue;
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
    } else if (arg == "--web" || arg == "--web-engine") {
      if (!value(arg == "--web" ? web_folder : web_engine)) return 2;
    } else if (arg == "--allow-outside") {
      zebbuild::AllowOutside() = true;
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
  if (watch.on || watch.Given()) return zebbuild::RunWatch(options, watch);
  bool web = !web_folder.empty();
  if (web && (!options.output.empty() || !options.engine.empty())) {
    std::cerr << "zeb-build: --web writes its own issue data; build the executable in a second run\n";
    return 2;
  }
  if (options.manifest.empty() || (!web && (options.engine.empty() || (options.output.empty() && !options.check_only)))) {
    if (options.manifest.empty()) std::cerr << "zeb-build: no manifest named\n";
    if (!web && options.engine.empty())
      std::cerr << "zeb-build: --engine ENGINE is needed" << (options.check_only ? " with --check too" : "")
                << ": the issue table is checked against the engine image it goes into\n";
    if (!web && options.output.empty() && !options.check_only) std::cerr << "zeb-build: --output FILE is needed\n";
    std::cerr << kUsage;
    return 2;
  }
  zebbuild::Problems problems;
  std::string issue_name;
  if (web) {
    options.data_only = true;
    issue_name = zebbuild::WebIssueName(options.manifest);
    options.output = (std::filesystem::path(web_folder) / issue_name).string();
    std::error_code ec;
    if (!options.check_only) std::filesystem::create_directories(web_folder, ec);
  }
  problems.SetStrict(strict);
  int status = zebbuild::Build(options, problems);
  if (status == 0 && web && !options.check_only && !zebbuild::WriteWebFolder(web_folder, web_engine, issue_name, problems))
    status = 1;
  std::cerr << problems.Text();
  if (status != 0) {
    std::cerr << "zeb-build: " << problems.ErrorCount() << (problems.ErrorCount() == 1 ? " problem" : " problems")
              << " in " << options.manifest << "; nothing written\n";
  } else if (!options.check_only) {
    std::error_code ec;
    if (web) std::cerr << "zeb-build: wrote the web folder " << web_folder << " (serve it: python3 -m http.server -d " << web_folder << ")\n";
    std::cerr << "zeb-build: wrote " << options.output << " (" << std::filesystem::file_size(options.output, ec)
              << " bytes)\n";
  }
  return status;
}
