/*
 * Turns DOS file names into host paths, recognises device names and reads NUL-ended strings out of
 * the machine's memory. HostPath walks a name part by part, extending a host path and looking in
 * the host directory for another spelling only when the part does not exist as written. Nothing is
 * kept between calls, so each lookup sees the directories as they are then.
 */
#include "pc/firmware/dos/names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "pc/host/cp437/cp437.h"
#include "pc/core/memory.h"

namespace pc::dos::names {
namespace {
constexpr uint16_t kErrPathNotFound = 3;

// Only ASCII letters fold; the bytes of a UTF-8 accented letter pass unchanged, so such letters
// must match exactly.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat looks at a link itself, so a dangling link still exists here, while IsDirectory follows
  // links.
  return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of `directory` whose name equals `name` but for case. Several candidates (a host file
// system may hold READ.ME and read.me side by side): the first in byte order, so runs repeat.
bool MatchInDirectory(const std::string& directory, const std::string& name, std::string* found) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return false;
  std::vector<std::string> candidates;
  while (dirent* entry = readdir(dir)) {
    std::string entry_name = entry->d_name;
    if (SameIgnoringCase(entry_name, name)) candidates.push_back(entry_name);
  }
  closedir(dir);
  if (candidates.empty()) return false;
  *found = *std::min_element(candidates.begin(), candidates.end());
  return true;
}

std::string StripDrive(const std::string& name) {
  if (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return name.substr(2);
  return name;
}
}  // namespace

Device DeviceOf(const std::string& dos_name) {
  std::string name = StripDrive(dos_name);
  // The drive goes first, so "C:PRN:" becomes "PRN:" and then "PRN".
  if (!name.empty() && name.back() == ':') name.pop_back();
  std::string upper;
  for (char c : name) upper += Upper(c);
  if (upper == "LPT1" || upper == "PRN") return Device::kPrn;
  if (upper == "CON") return Device::kCon;
  if (upper == "AUX" || upper == "COM1") return Device::kAux;
  if (upper == "NUL") return Device::kNul;
  return Device::kNone;
}

std::string HostPath(const std::string& dos_name, uint16_t* error) {
  *error = 0;
  if (!dos_name.empty() && dos_name[0] == '/') return dos_name;
  std::string name = StripDrive(dos_name);
  for (char& c : name)
    if (c == '\\') c = '/';
  name = cp437::ToUtf8(name);

  std::string result;
  size_t start = 0;
  if (!name.empty() && name[0] == '/') {
    result = "/";
    start = 1;
  }
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    bool last = slash == std::string::npos;
    std::string part = name.substr(start, last ? std::string::npos : slash - start);
    // After the last part, start passes the end and stops the loop. "GAMES\" leaves start at 6,
    // the size, for one more round whose empty part is skipped.
    start = last ? name.size() + 1 : slash + 1;
    if (part.empty()) continue;
    std::string directory = result;
    std::string candidate = directory.empty() || directory.back() == '/' ? directory + part : directory + "/" + part;
    if (!Exists(candidate) && part != "." && part != "..") {
      std::string found;
      if (MatchInDirectory(directory, part, &found))
        candidate = directory.empty() || directory.back() == '/' ? directory + found : directory + "/" + found;
    }
    result = candidate;
    // The walk goes on after an error: with A missing, "\A\B.TXT" still returns "/A/B.TXT", so
    // callers must check *error. A missing last part is no error, as the name may be a new one.
    if (!last && !IsDirectory(result)) *error = kErrPathNotFound;
  }
  return result;
}

bool IsHostDirectory(const std::string& host_path) { return IsDirectory(host_path); }

bool ReadAsciz(uint16_t seg, uint16_t off, std::string* out, size_t max_bytes) {
  out->clear();
  // 1234h:0010h gives 12350h. The count runs on linearly and does not wrap at the segment's end.
  uint32_t linear = uint32_t(seg) * 16 + off;
  for (size_t i = 0; i < max_bytes && linear + i < kAddressSpace; ++i) {
    uint8_t c = *Ptr(uint32_t(linear + i));
    if (c == 0) return true;
    out->push_back(char(c));
  }
  // The bytes read so far stay in *out. The NUL counts towards max_bytes, so a limit of 4096
  // allows 4095 characters.
  return false;
}

}  // namespace pc::dos::names
