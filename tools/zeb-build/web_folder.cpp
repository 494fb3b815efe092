#include "tools/zeb-build/web_folder.h"

#include "tools/zeb-build/installed_files.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zebbuild {
namespace fs = std::filesystem;

namespace {
constexpr const char* kEngineFiles[] = {"zebrolux.js", "zebrolux.wasm", "zebrolux-page.js"};
constexpr const char* kPageTemplate = "index.html";

// The name goes into the page and into a URL as it stands, so it keeps to characters that need no escape.
bool PlainName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  return true;
}
}  // namespace

std::string DefaultWebEngineFolder() { return FindWebEngine(); }

std::string WebIssueName(const std::string& manifest) {
  std::string name = fs::absolute(manifest).parent_path().filename().string();
  return PlainName(name) ? name : "issue";
}

bool WriteWebFolder(const std::string& folder, const std::string& site, const std::string& issue_name,
                    Problems& problems) {
  std::error_code ec;
  for (const char* name : kEngineFiles) {
    fs::path from = fs::path(site) / name;
    if (!fs::is_regular_file(from, ec)) {
      problems.Error({from.string(), 0, 0}, "the web engine is not there: give --web-engine the folder that holds "
                                            "zebrolux.js and zebrolux.wasm (a source tree makes it with scripts/build-web)");
      return false;
    }
    fs::copy_file(from, fs::path(folder) / name, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      problems.Error({(fs::path(folder) / name).string(), 0, 0}, "cannot write the web engine (" + ec.message() + ")");
      return false;
    }
  }
  std::ifstream in(fs::path(site) / kPageTemplate, std::ios::binary);
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (page.empty()) {
    problems.Error({(fs::path(site) / kPageTemplate).string(), 0, 0}, "the web engine's page is missing or empty");
    return false;
  }
  for (size_t at; (at = page.find("@ISSUE@")) != std::string::npos;) page.replace(at, 7, issue_name);
  std::ofstream out(fs::path(folder) / kPageTemplate, std::ios::binary | std::ios::trunc);
  out << page;
  out.close();
  if (!out) {
    problems.Error({(fs::path(folder) / kPageTemplate).string(), 0, 0}, "cannot write the page");
    return false;
  }
  return true;
}

}  // namespace zebbuild
