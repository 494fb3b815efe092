/*
 * Compares the size and modification time of the files in the current directory from one look to
 * the next, and offers a file's bytes to the page once two looks agree. LookAtFiles decides when a
 * look is due, Look compares and offers, and both work on the one Watch. StartFileWatch comes
 * first, since it replaces that state, ignored names included.
 */
#include "frontends/web/web_files.h"

#include <dirent.h>
#include <emscripten.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "pc/core/machine.h"

// clang-format off
EM_JS(int, PageFilesWritten, (), { return Module.zebPage.takeFilesWritten() ? 1 : 0; });
// clang-format on
// clang-format off
EM_JS(void, PageOffer, (const char* name, const uint8_t* bytes, int size),
      { Module.zebPage.offerDownload(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size)); });
// clang-format on

namespace frontends::web {
namespace {

using WallClock = std::chrono::steady_clock;
constexpr auto kLookEvery = std::chrono::milliseconds(400);
// Written and removed by the program around a run that cannot happen here; never the reader's.
constexpr const char* kTemporaryProgram = "zeb-temp.exe";

struct SeenFile {
  off_t size = -1;
  time_t mtime = 0;
  bool settled = true;     // unchanged over the last look
  off_t offered_size = 0;  // the printer's file is offered by what it gained
};

struct Watch {
  std::map<std::string, SeenFile> seen;
  std::set<std::string> ignored;
  WallClock::time_point last_look{};
  bool unsettled = false;
};
Watch watch;

std::vector<uint8_t> ReadBytes(const std::string& path, off_t from) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(from);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Look() {
  watch.last_look = WallClock::now();
  watch.unsettled = false;
  struct stat st;
  std::string printer = pc::Config().printer;
  DIR* dir = opendir(".");
  if (!dir) return;
  std::set<std::string> present;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (name == kTemporaryProgram || watch.ignored.count(name)) continue;
    present.insert(name);
    SeenFile& seen = watch.seen[name];
    // A new entry's size of -1 matches no file, so a first sighting is only noted here.
    if (st.st_size != seen.size || st.st_mtime != seen.mtime) {
      seen.size = st.st_size;
      seen.mtime = st.st_mtime;
      seen.settled = false;
      watch.unsettled = true;
      continue;
    }
    if (seen.settled) continue;
    seen.settled = true;
    bool is_printer = name == printer;
    // With 100 bytes of the printer's file offered and 150 there now, the last 50 go out; shrunk
    // to 40, it is sent from the start.
    off_t from = is_printer && seen.offered_size <= st.st_size ? seen.offered_size : 0;
    if (st.st_size <= from) continue;
    std::vector<uint8_t> bytes = ReadBytes(name, from);
    seen.offered_size = st.st_size;
    PageOffer(name.c_str(), bytes.data(), int(bytes.size()));
  }
  closedir(dir);
  // Forgetting a vanished file drops its offered_size, so a later one of that name starts from 0.
  for (auto it = watch.seen.begin(); it != watch.seen.end();)
    it = present.count(it->first) ? std::next(it) : watch.seen.erase(it);
}

}  // namespace

void StartFileWatch() {
  watch = Watch{};
  Look();
}

void LookAtFiles() {
  // Kept in unsettled, so a write reported within 400 ms of the last look waits for the next.
  if (PageFilesWritten()) watch.unsettled = true;
  if (watch.unsettled && WallClock::now() - watch.last_look >= kLookEvery) Look();
}

void StopFileWatch() {
  for (auto& [name, seen] : watch.seen) seen.mtime = -1;
  // The first look only notes the changed mtime; the second finds it unchanged and offers the
  // file.
  Look();
  Look();
}

void IgnoreFile(const std::string& name) { watch.ignored.insert(name); }

}  // namespace frontends::web
