// 56h, rename a file: DS:DX names the file, ES:DI its new name, on the same drive. As DOS does, a new
// name that is taken already is refused rather than replaced, and so are devices and folders.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "pc/firmware/dos/names.h"
#include "pc/firmware/dos/services.h"

namespace pc::dos {
namespace {

// The host's own refusal to replace where it has one, so that no file can appear under the new name
// between a look and the rename; elsewhere (the web's file system) nobody else writes meanwhile.
bool RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
#else
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

void RenameService(Regs& r) {
  std::string from, to;
  if (!names::ReadAsciz(r.ds, r.dx, &from) || !names::ReadAsciz(r.es, r.di, &to)) return Fail(r, Error::kPathNotFound);
  if (names::DeviceOf(from) != names::Device::kNone || names::DeviceOf(to) != names::Device::kNone)
    return Fail(r, Error::kAccessDenied);
  if (from.empty()) return Fail(r, Error::kFileNotFound);
  if (to.empty()) return Fail(r, Error::kPathNotFound);
  uint16_t path_error = 0;
  std::string old_path = names::HostPath(from, &path_error);
  if (path_error) return Fail(r, Error::kPathNotFound);
  std::string new_path = names::HostPath(to, &path_error);
  if (path_error) return Fail(r, Error::kPathNotFound);
  struct stat st;
  if (lstat(old_path.c_str(), &st) != 0) return Fail(r, errno == ENOENT ? Error::kFileNotFound : Error::kAccessDenied);
  if (!S_ISREG(st.st_mode)) return Fail(r, Error::kAccessDenied);
  if (!RenameNoReplace(old_path, new_path)) {
    if (errno == EXDEV) return Fail(r, Error::kNotSameDevice);
    if (errno == ENOENT || errno == ENOTDIR) return Fail(r, Error::kPathNotFound);
    return Fail(r, Error::kAccessDenied);
  }
  Succeed(r);
}

}  // namespace pc::dos
