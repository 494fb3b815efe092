// zeb-build [OPTION]... MANIFEST: the command line. Options are one table, so that a new one is a row.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "pc/host/quoted_name.h"
#include "tools/zeb-build/builder.h"
#include "tools/zeb-build/installed_files.h"
#include "tools/zeb-build/search_folders.h"
#include "tools/zeb-build/watch.h"
#include "tools/zeb-build/web_folder.h"

namespace {

namespace fs = std::filesystem;
using pc::host::QuotedName;

constexpr const char* kVersion = "0.1.0";
constexpr int kUsageStatus = 2;

struct CommandLine {
  zebbuild::BuildOptions build;
  std::string web_folder, web_engine;
  zebbuild::WatchOptions watch;
  bool strict = false, help = false, version = false;
};

struct Option {
  const char* name;
  const char* short_name;  // nullptr: none
  const char* value;       // what it takes, for the help; nullptr: no value
  const char* help;
  std::function<void(CommandLine&, const std::string&)> take;
};

const std::vector<Option>& Options() {
  static const std::vector<Option> options = {
      {"--engine", nullptr, "ENGINE", "the engine to build on (default: beside zeb-build)",
       [](CommandLine& c, const std::string& v) { c.build.engine = v; }},
      {"--output", "-o", "FILE", "the issue executable to write",
       [](CommandLine& c, const std::string& v) { c.build.output = v; }},
      {"--web", nullptr, "DIR", "write a web server's folder: page, engine, data",
       [](CommandLine& c, const std::string& v) { c.web_folder = v; }},
      {"--web-engine", nullptr, "DIR", "the web engine's files (default: the installed one)",
       [](CommandLine& c, const std::string& v) { c.web_engine = v; }},
      {"--check", nullptr, nullptr, "check the manifest and its files, write nothing",
       [](CommandLine& c, const std::string&) { c.build.check_only = true; }},
      {"--search", nullptr, "DIR", "look there too for files (may be repeated)",
       [](CommandLine&, const std::string& v) { zebbuild::SearchFolders().emplace_back(v); }},
      {"--strict", nullptr, nullptr, "count every warning as an error",
       [](CommandLine& c, const std::string&) { c.strict = true; }},
      {"--allow-outside", nullptr, nullptr, "read files beyond its folder and the --search ones",
       [](CommandLine&, const std::string&) { zebbuild::AllowOutside() = true; }},
      {"--watch", nullptr, nullptr, "show every save in the running issue",
       [](CommandLine& c, const std::string&) { c.watch.on = true; }},
      {"--preview-at", nullptr, "MENU/ITEM", "with --watch: open at that item",
       [](CommandLine& c, const std::string& v) { c.watch.start_at = v; }},
      {"--video", nullptr, "V", "with --watch: window, terminal or none",
       [](CommandLine& c, const std::string& v) { c.watch.engine_args.push_back("--video=" + v); }},
      {"--scale", nullptr, "N", "with --watch: the window's scale",
       [](CommandLine& c, const std::string& v) { c.watch.engine_args.push_back("--scale=" + v); }},
      {"--machine", nullptr, "LIST", "with --watch: the machine the engine emulates",
       [](CommandLine& c, const std::string& v) { c.watch.engine_args.push_back("--machine=" + v); }},
      {"--help", "-h", nullptr, "show this help and exit", [](CommandLine& c, const std::string&) { c.help = true; }},
      {"--version", "-V", nullptr, "show the version and exit",
       [](CommandLine& c, const std::string&) { c.version = true; }},
  };
  return options;
}

std::string HelpText() {
  std::string text =
      "Usage: zeb-build [OPTION]... MANIFEST\n"
      "Builds the issue that MANIFEST (its issue.toml, or its folder) describes.\n\n";
  for (const Option& o : Options()) {
    std::string left = "  " + std::string(o.short_name ? std::string(o.short_name) + ", " : "    ") + o.name;
    if (o.value) left += std::string(" ") + o.value;
    left.resize(std::max<size_t>(left.size() + 2, 26), ' ');
    text += left + o.help + "\n";
  }
  text +=
      "\nWith --watch, the engine's other options (--audio=, --speed=...) go to it too,\n"
      "and what follows -- goes to the magazine as its switches.\n";
  return text;
}

int UsageError(const std::string& what) {
  std::cerr << "zeb-build: " << what << "\nTry 'zeb-build --help' for more information.\n";
  return kUsageStatus;
}

// Parses argv into c; an error message for the reader when the line is wrong.
std::optional<std::string> Parse(int argc, char** argv, CommandLine& c, std::string& manifest) {
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!options_done && c.watch.Take(arg)) continue;  // the preview's, and the engine's for it
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      if (!manifest.empty()) return "one manifest at a time (" + QuotedName(manifest) + " and " + QuotedName(arg) + ")";
      manifest = arg;
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    std::string name = arg.substr(0, eq);
    const Option* found = nullptr;
    for (const Option& o : Options())
      if (name == o.name || (o.short_name && name == o.short_name)) found = &o;
    if (!found) return QuotedName(name) + ": unknown option";
    std::string value;
    if (found->value) {
      if (eq != std::string::npos) value = arg.substr(eq + 1);
      else if (i + 1 < argc) value = argv[++i];
      else return std::string(found->name) + ": needs a value (" + found->value + ")";
      if (value.empty()) return std::string(found->name) + ": needs a value (" + found->value + ")";
    } else if (eq != std::string::npos) {
      return std::string(found->name) + ": takes no value";
    }
    found->take(c, value);
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine c;
  std::string manifest;
  if (auto error = Parse(argc, argv, c, manifest)) return UsageError(*error);
  if (c.help) {
    std::cout << HelpText();
    return 0;
  }
  if (c.version) {
    std::cout << "zeb-build (Zebrolux) " << kVersion << "\n";
    return 0;
  }
  zebbuild::BuildOptions& options = c.build;
  if (!c.watch.on && c.watch.Given()) return zebbuild::RunWatch(options, c.watch);  // says --watch is missing
  const bool web = !c.web_folder.empty();
  if (manifest.empty()) return UsageError("no MANIFEST named (the issue's issue.toml, or its folder)");
  if (web && (!options.output.empty() || !options.engine.empty()))
    return UsageError("--web writes its own issue data; build the executable in a second run");
  const bool watching = c.watch.on || c.watch.Given();
  if (!web && !watching && options.output.empty() && !options.check_only)
    return UsageError("--output: FILE is needed (or --check, or --web DIR)");
  struct stat st;
  if (stat(manifest.c_str(), &st) != 0) {
    std::cerr << "zeb-build: " << QuotedName(manifest) << ": " << std::strerror(errno) << "\n";
    return kUsageStatus;
  }
  if (S_ISDIR(st.st_mode)) {
    fs::path inside = fs::path(manifest) / "issue.toml";
    if (stat(inside.c_str(), &st) != 0) {
      std::cerr << "zeb-build: " << QuotedName(manifest) << ": is a folder with no issue.toml in it\n";
      return kUsageStatus;
    }
    manifest = inside.string();
  }
  if (!web && options.engine.empty()) {
    options.engine = zebbuild::FindEngine();
    if (options.engine.empty())
      return UsageError("--engine: no zebrolux-engine found beside zeb-build or on PATH; name it with --engine");
  }
  options.manifest = manifest;
  options.default_artwork = zebbuild::FindDefaultArtwork();
  if (watching) return zebbuild::RunWatch(options, c.watch);
  if (c.web_engine.empty()) c.web_engine = zebbuild::DefaultWebEngineFolder();

  zebbuild::Problems problems;
  std::string issue_name;
  if (web) {
    options.data_only = true;
    issue_name = zebbuild::WebIssueName(options.manifest);
    options.output = (fs::path(c.web_folder) / issue_name).string();
    std::error_code ec;
    if (!options.check_only) fs::create_directories(c.web_folder, ec);
  }
  problems.SetStrict(c.strict);
  int status = zebbuild::Build(options, problems);
  if (status == 0 && web && !options.check_only &&
      !zebbuild::WriteWebFolder(c.web_folder, c.web_engine, issue_name, options.manifest, problems))
    status = 1;
  std::cerr << problems.Text();
  const std::string shown_manifest = QuotedName(options.manifest);
  if (status != 0) {
    std::cerr << "zeb-build: " << problems.ErrorCount() << (problems.ErrorCount() == 1 ? " problem" : " problems")
              << " in " << shown_manifest << "; nothing written\n";
  } else if (!options.check_only) {
    std::error_code ec;
    const std::string folder = QuotedName(c.web_folder);
    if (web)
      std::cerr << "zeb-build: wrote the web folder " << folder << " (serve it: python3 -m http.server -d " << folder
                << ")\n";
    std::cerr << "zeb-build: wrote " << QuotedName(options.output) << " (" << fs::file_size(options.output, ec)
              << " bytes)\n";
  }
  return status;
}
