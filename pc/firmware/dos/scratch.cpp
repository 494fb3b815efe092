// Temporary files live in a folder of the machine's own under the host's temporary directory, which
// only the reader can enter: nothing there has a name another user could guess or plant beforehand.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "pc/firmware/dos/dos_state.h"
#include "pc/firmware/dos/services.h"

namespace pc::dos {
namespace {
std::string& folder = state.scratch_folder;
}

std::string ScratchFolder() {
  if (!folder.empty()) return folder;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/zebrolux-XXXXXX";
  if (mkdtemp(pattern.data())) folder = pattern;  // mkdtemp makes it 0700
  return folder;
}

void RemoveScratchFolder() {
  if (folder.empty()) return;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") unlink((folder + "/" + name).c_str());
    }
    closedir(dir);
  }
  rmdir(folder.c_str());
  folder.clear();
}

}  // namespace pc::dos
