#include "tools/zeb-build/web_folder.h"

#include "tools/zeb-build/installed_files.h"

#include <zlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <toml++/toml.h>

namespace zebbuild {
namespace fs = std::filesystem;

namespace {
constexpr const char* kEngineFiles[] = {"zebrolux.js",       "zebrolux.wasm",     "zebrolux-page.js",
                                        "zebrolux-input.js", "zebrolux-sound.js", "zebrolux-worklet.js",
                                        "zebrolux-page.css", "favicon.svg"};
constexpr const char* kPageTemplate = "index.html";
constexpr const char* kServerNotes = "README.txt";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  return bool(out);
}

// The gzip form a server sends as it stands to a browser that accepts it (most of the page's bytes are
// the engine's module and the issue, both of which shrink to about a third).
bool Gzip(const std::string& bytes, std::string& out) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  out.resize(deflateBound(&z, uLong(bytes.size())) + 32);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = uInt(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return result == Z_STREAM_END;
}

bool WriteCompressed(const fs::path& path, Problems& problems) {
  std::string packed;
  if (!Gzip(ReadAll(path), packed) || !WriteAll(path.string() + ".gz", packed)) {
    problems.Error({path.string() + ".gz", 0, 0}, "cannot write the compressed copy");
    return false;
  }
  return true;
}

std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The page's title is the issue's own, as its manifest gives it; the issue's file name otherwise.
std::string IssueTitle(const std::string& manifest, const std::string& issue_name) {
  try {
    toml::table root = toml::parse_file(manifest);
    if (auto title = root["issue"]["title"].value<std::string>(); title && !title->empty()) return *title;
  } catch (const toml::parse_error&) {}
  return issue_name;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

std::string ServerNotes(const std::string& title) {
  return "The web edition of " + title +
         ".\n\n"
         "Serve this folder with any static web server (http or https); opened from the disk as a file, the page\n"
         "cannot read the issue and says so. Every file has a gzip copy beside it (NAME.gz): a server that sends\n"
         "those to browsers that accept gzip saves two thirds of the transfer. nginx: gzip_static on;  Caddy:\n"
         "file_server { precompressed gzip }  Apache: mod_rewrite to NAME.gz with Content-Encoding: gzip.\n"
         "Serve .wasm as application/wasm and .js as text/javascript.\n\n"
         "The page needs a browser with WebAssembly and JavaScript (any from the last few years); the reader's\n"
         "settings are kept in the browser's own storage for this site.\n";
}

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
                    const std::string& manifest, Problems& problems) {
  std::error_code ec;
  for (const char* name : kEngineFiles) {
    fs::path from = fs::path(site) / name;
    if (!fs::is_regular_file(from, ec)) {
      problems.Error({from.string(), 0, 0},
                     "the web engine is not there: give --web-engine the folder that holds "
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
  std::string title = IssueTitle(manifest, issue_name);
  ReplaceAll(page, "@ISSUE@", issue_name);
  ReplaceAll(page, "@TITLE@", HtmlEscaped(title));
  // The page's progress bar counts what it fetches against these, whatever encoding the server uses.
  ReplaceAll(page, "@ISSUE_BYTES@", std::to_string(fs::file_size(fs::path(folder) / issue_name, ec)));
  ReplaceAll(page, "@ENGINE_BYTES@", std::to_string(fs::file_size(fs::path(site) / "zebrolux.wasm", ec)));
  if (!WriteAll(fs::path(folder) / kPageTemplate, page)) {
    problems.Error({(fs::path(folder) / kPageTemplate).string(), 0, 0}, "cannot write the page");
    return false;
  }
  if (!WriteAll(fs::path(folder) / kServerNotes, ServerNotes(title))) {
    problems.Error({(fs::path(folder) / kServerNotes).string(), 0, 0}, "cannot write the notes for servers");
    return false;
  }
  for (const char* name : kEngineFiles)
    if (!WriteCompressed(fs::path(folder) / name, problems)) return false;
  return WriteCompressed(fs::path(folder) / kPageTemplate, problems) &&
         WriteCompressed(fs::path(folder) / issue_name, problems);
}

}  // namespace zebbuild
