// File handles: create, open, close, read, write, delete, seek, attributes and device information.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pc/firmware/dos/dos_state.h"
#include "pc/firmware/dos/names.h"
#include "pc/firmware/dos/services.h"
#include "pc/host/guarded_memory.h"
#include "pc/host/host.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/chips/vga/vga.h"

namespace pc::dos {
namespace {
constexpr uint16_t kPspJobFileTable = 0x18;

using Kind = HandleKind;

// Device information word (INT 21h 4400h):
//   bit 7      set: a character device; clear: a file (bits 0..5 then give the drive, 2 = C:)
//   bit 6      file: not written since it was opened; device: not at end of input
//   bit 5      device: raw mode, no control-character processing
//   bits 0..4  device: console input, console output, NUL, clock, fast console output
constexpr uint16_t kInfoCon = 0x80D3;
constexpr uint16_t kInfoPrn = 0xA0C0;
constexpr uint16_t kInfoAux = 0x80C0;
constexpr uint16_t kInfoNul = 0x80C4;
constexpr uint16_t kInfoFileDriveC = 0x0002;
constexpr uint16_t kInfoFileUnwritten = 0x0040;
constexpr uint16_t kInfoRaw = 0x0020;

// File attributes (INT 21h 43h).
constexpr uint16_t kAttrReadOnly = 0x01;
constexpr uint16_t kAttrVolume = 0x08;
constexpr uint16_t kAttrDirectory = 0x10;
constexpr uint16_t kAttrArchive = 0x20;

auto& handles = state.handles;

// A file opened for writing that cannot be written in place (see Replacement). The running program's own
// executable is such a file (the host refuses to write to it while it runs). The copy stays locked
// while it is made, so that the next start can tell a copy a killed save left behind from one that
// another run is still making.
constexpr char kCopySuffix[] = ".zeb-";
constexpr size_t kCopyRandomChars = 6;
auto& replacements = state.replacements;

void MirrorJobFileTable(int handle) {
  if (state.handles_psp == 0) return;
  Poke8(state.handles_psp, uint16_t(kPspJobFileTable + handle),
        handles[handle].kind == Kind::kClosed ? 0xFF : uint8_t(handle));
}

Error FromErrno(int error_number, Error not_found) {
  switch (error_number) {
    case ENOENT: return not_found;
    case ENOTDIR:
    case ENAMETOOLONG: return Error::kPathNotFound;
    case EMFILE:
    case ENFILE: return Error::kTooManyOpenFiles;
    default: return Error::kAccessDenied;
  }
}

// DOS's read-only attribute is the host's owner write permission. Checked by hand, since a host
// user with every right would otherwise write through it.
bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

Handle* Lookup(uint16_t handle) {
  if (handle >= kMaxHandles || handles[handle].kind == Kind::kClosed) return nullptr;
  return &handles[handle];
}

int FreeSlot() {
  for (int i = 0; i < kMaxHandles; ++i)
    if (handles[i].kind == Kind::kClosed) return i;
  return -1;
}

// ---- the printer ----

std::string ParentDirectory(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the printer's destination takes bytes now. A missing file is fine when its directory can
// take a new one: opening the printer must not leave an empty file behind in the reader's directory.
bool PrinterReady() {
  const std::string& destination = Config().printer;
  if (destination.empty()) return false;
  struct stat st;
  if (stat(destination.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return false;
    int fd = open(destination.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
  }
  std::string directory = ParentDirectory(destination);
  return stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(directory.c_str(), W_OK) == 0;
}

// Each write opens the destination afresh, so bytes never go into a file that was replaced or removed
// while the printer stayed open.
bool PrinterWrite(const uint8_t* bytes, size_t count, size_t* done) {
  *done = 0;
  int fd = open(Config().printer.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  while (*done < count) {
    ssize_t n = write(fd, bytes + *done, count - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    *done += size_t(n);
  }
  if (close(fd) != 0) ok = false;
  return ok;
}

// ---- the console ----

void Teletype(uint8_t c) {
  Regs t;
  t.ah = 0x0E;
  t.al = c;
  t.bh = Peek8(kBiosDataSeg, 0x62);
  t.bl = 0x07;
  Int(0x10, t);
}

void ConsoleWrite(const Handle& h, const uint8_t* bytes, size_t count) {
  host::WriteOutput(h.sink, std::string_view(reinterpret_cast<const char*>(bytes), count));
  if (vga::CurrentMode() != vga::DisplayMode::kText) return;
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] == '\t' && !h.raw) {
      uint8_t page = Peek8(kBiosDataSeg, 0x62);
      uint8_t column = Peek8(kBiosDataSeg, uint16_t(0x50 + 2 * (page & 7)));
      for (int n = 8 - column % 8; n > 0; --n) Teletype(' ');
    } else {
      Teletype(bytes[i]);
    }
  }
}

// ---- writing by replacement ----

bool CopyAll(int from, int to) {
  // In the kernel when it can (a clone or a server-side copy costs next to nothing), else by blocks.
#ifndef __EMSCRIPTEN__  // no such call in a browser's file system
  for (;;) {
    ssize_t n = copy_file_range(from, nullptr, to, nullptr, size_t(1) << 30, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return true;
    if (n < 0) break;
  }
#endif
  if (lseek(from, 0, SEEK_SET) != 0 || lseek(to, 0, SEEK_SET) != 0 || ftruncate(to, 0) != 0) return false;
  char block[65536];
  for (;;) {
    ssize_t n = read(from, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, block + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// A rename replaces only a file that is the reader's own and has no other name: on anyone else's file it
// would hand the file over to the reader, and on a hard link it would cut the other names off.
bool MayReplace(const struct stat& st) { return st.st_uid == geteuid() && st.st_nlink == 1; }

// The copy is made in the file's own directory (a rename cannot cross file systems) under a name of
// its own, created exclusively, with the original's mode and group. A directory that takes no new file
// makes the open fail, as a read-only medium would.
int OpenReplacement(const std::string& path, const struct stat& st, Replacement* out) {
  std::string pattern = path + kCopySuffix + std::string(kCopyRandomChars, 'X');
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  int source = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat now, made;
  bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0 && source >= 0 && fstat(source, &now) == 0 && now.st_dev == st.st_dev &&
            now.st_ino == st.st_ino && CopyAll(source, fd) && fstat(fd, &made) == 0 &&
            (now.st_gid == made.st_gid || fchown(fd, uid_t(-1), now.st_gid) == 0) &&
            fchmod(fd, now.st_mode & 07777) == 0 && lseek(fd, 0, SEEK_SET) == 0;
  if (source >= 0) close(source);
  if (!ok) {
    close(fd);
    unlink(pattern.c_str());
    return -1;
  }
  out->original = path;
  out->copy = pattern;
  return fd;
}

// Puts the copy in the original's place once everything written has reached the disk.
bool FinishReplacement(int fd, Replacement& r) {
  bool ok = fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(r.copy.c_str(), r.original.c_str()) == 0;
  if (!ok) unlink(r.copy.c_str());
  r = Replacement{};
  return ok;
}

bool CloseFile(int slot) {
  Handle& h = handles[slot];
  if (!replacements[slot].copy.empty()) return FinishReplacement(h.fd, replacements[slot]);
  return close(h.fd) == 0;
}

// ---- the functions ----

void Give(Regs& r, int slot, Handle h) {
  handles[slot] = h;
  MirrorJobFileTable(slot);
  r.ax = uint16_t(slot);
  Succeed(r);
}

void OpenOrCreate(Regs& r, bool create) {
  std::string name;
  if (!names::ReadAsciz(r.ds, r.dx, &name)) return Fail(r, Error::kPathNotFound);
  uint8_t access_mode = create ? kAccessReadWrite : uint8_t(r.al & 0x07);
  if (access_mode > kAccessReadWrite) return Fail(r, Error::kInvalidAccess);
  int slot = FreeSlot();
  if (slot < 0) return Fail(r, Error::kTooManyOpenFiles);

  Handle h;
  h.access = access_mode;
  switch (names::DeviceOf(name)) {
    case names::Device::kPrn:
      if (!PrinterReady()) return Fail(r, Error::kAccessDenied);
      h.kind = Kind::kPrn;
      return Give(r, slot, h);
    case names::Device::kCon: h.kind = Kind::kCon; return Give(r, slot, h);
    case names::Device::kAux: h.kind = Kind::kAux; return Give(r, slot, h);
    case names::Device::kNul: h.kind = Kind::kNul; return Give(r, slot, h);
    case names::Device::kNone: break;
  }

  if (name.empty()) return Fail(r, create ? Error::kPathNotFound : Error::kFileNotFound);
  uint16_t path_error = 0;
  std::string path = names::HostPath(name, &path_error);
  if (path_error) return Fail(r, Error::kPathNotFound);
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Fail(r, Error::kAccessDenied);

  int fd;
  if (create) {
    if (r.cx & (kAttrVolume | kAttrDirectory)) return Fail(r, Error::kAccessDenied);
    if (exists && ReadOnly(st)) return Fail(r, Error::kAccessDenied);
    // DOS has no links: a name the reader types must not lead the write to a file somewhere else.
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return Fail(r, FromErrno(errno, Error::kPathNotFound));
    // DOS gives a read-write handle even for a file created read-only; only later opens see the attribute.
    if (r.cx & kAttrReadOnly) {
      struct stat now;
      if (fstat(fd, &now) == 0) fchmod(fd, now.st_mode & ~mode_t(0222));
    }
  } else {
    if (!exists) return Fail(r, FromErrno(errno, Error::kFileNotFound));
    if (access_mode != kAccessRead && ReadOnly(st)) return Fail(r, Error::kAccessDenied);
    int flags = access_mode == kAccessRead ? O_RDONLY : access_mode == kAccessWrite ? O_WRONLY : O_RDWR;
    // Written in place where the host allows it: the file keeps its owner, mode and every name, and a
    // write of a few bytes is whole or not done at all, whenever the machine stops.
    if (access_mode != kAccessRead) flags |= O_NOFOLLOW;
    fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0 && errno == ETXTBSY) {
      if (!MayReplace(st)) return Fail(r, Error::kAccessDenied);
      fd = OpenReplacement(path, st, &replacements[slot]);
      if (fd < 0) return Fail(r, Error::kAccessDenied);
    }
    if (fd < 0) return Fail(r, FromErrno(errno, Error::kFileNotFound));
  }
  h.kind = Kind::kFile;
  h.fd = fd;
  Give(r, slot, h);
}

// 5Bh, create a new file: fails when anything is there under the name, a symbolic link included, so
// nothing already present (another user's file, a link to one) is ever written through. What it makes
// is the creator's alone: the program's scratch files are nobody else's business.
void CreateNew(Regs& r) {
  std::string name;
  if (!names::ReadAsciz(r.ds, r.dx, &name)) return Fail(r, Error::kPathNotFound);
  if (names::DeviceOf(name) != names::Device::kNone) return Fail(r, Error::kAccessDenied);
  if (name.empty()) return Fail(r, Error::kPathNotFound);
  if (r.cx & (kAttrVolume | kAttrDirectory)) return Fail(r, Error::kAccessDenied);
  int slot = FreeSlot();
  if (slot < 0) return Fail(r, Error::kTooManyOpenFiles);
  uint16_t path_error = 0;
  std::string path = names::HostPath(name, &path_error);
  if (path_error) return Fail(r, Error::kPathNotFound);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(r, errno == EEXIST ? Error::kAccessDenied : FromErrno(errno, Error::kPathNotFound));
  if (r.cx & kAttrReadOnly) fchmod(fd, 0400);
  Handle h;
  h.kind = Kind::kFile;
  h.fd = fd;
  Give(r, slot, h);
}

// 5Ah, create a temporary file: a new file under a unique name, whose full name goes back behind the
// path the caller gave. With no path at all it is made in the machine's private scratch folder, where
// a program to be run belongs rather than among the reader's files.
void CreateTemporary(Regs& r) {
  constexpr size_t kMaxName = 127;
  std::string path;
  if (!names::ReadAsciz(r.ds, r.dx, &path, kMaxName)) return Fail(r, Error::kPathNotFound);
  if (r.cx & (kAttrVolume | kAttrDirectory)) return Fail(r, Error::kAccessDenied);
  int slot = FreeSlot();
  if (slot < 0) return Fail(r, Error::kTooManyOpenFiles);
  std::string directory;
  if (path.empty()) {
    directory = ScratchFolder();
    if (directory.empty()) return Fail(r, Error::kAccessDenied);
    directory += '/';
  } else {
    uint16_t path_error = 0;
    directory = names::HostPath(path, &path_error);
    if (path_error || !names::IsHostDirectory(directory)) return Fail(r, Error::kPathNotFound);
    if (directory.back() != '/') directory += '/';
  }
  std::string name = directory + "ZEB" + std::string(6, 'X') + ".TMP";
  int fd = mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd < 0) return Fail(r, FromErrno(errno, Error::kPathNotFound));
  std::string separator = path.empty() || path.back() == '\\' || path.back() == '/' ? "" : "\\";
  std::string dos_name = path.empty() ? name : path + separator + name.substr(directory.size());
  if (dos_name.size() > kMaxName) {
    close(fd);
    unlink(name.c_str());
    return Fail(r, Error::kPathNotFound);
  }
  for (size_t i = 0; i <= dos_name.size(); ++i) Poke8(r.ds, uint16_t(r.dx + i), uint8_t(dos_name.c_str()[i]));
  Handle h;
  h.kind = Kind::kFile;
  h.fd = fd;
  Give(r, slot, h);
}

void CloseHandle(Regs& r) {
  Handle* h = Lookup(r.bx);
  if (!h) return Fail(r, Error::kInvalidHandle);
  bool ok = h->kind != Kind::kFile || CloseFile(r.bx);
  *h = Handle{};
  MirrorJobFileTable(r.bx);
  if (!ok) return Fail(r, Error::kAccessDenied);
  Succeed(r);
}

void Read(Regs& r) {
  Handle* h = Lookup(r.bx);
  if (!h) return Fail(r, Error::kInvalidHandle);
  if (h->access == kAccessWrite) return Fail(r, Error::kAccessDenied);
  size_t done = 0;
  if (h->kind == Kind::kFile) {
    uint8_t* buffer = Ptr(r.ds, r.dx);
    host::TouchGuardedMemory(buffer, r.cx);
    while (done < r.cx) {
      ssize_t n = read(h->fd, buffer + done, r.cx - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (done == 0) return Fail(r, Error::kAccessDenied);
        break;
      }
      if (n == 0) break;
      done += size_t(n);
    }
  }
  // Devices have no input here: the console is not redirected from a keyboard line editor, the
  // printer and NUL have nothing to give. All read as end of file.
  r.ax = uint16_t(done);
  Succeed(r);
}

void WriteHandle(Regs& r) { pc::dos::WriteToHandle(r.bx, Ptr(r.ds, r.dx), r.cx, r); }

void Delete(Regs& r) {
  std::string name;
  if (!names::ReadAsciz(r.ds, r.dx, &name)) return Fail(r, Error::kPathNotFound);
  if (names::DeviceOf(name) != names::Device::kNone) return Fail(r, Error::kAccessDenied);
  if (name.empty()) return Fail(r, Error::kFileNotFound);
  uint16_t path_error = 0;
  std::string path = names::HostPath(name, &path_error);
  if (path_error) return Fail(r, Error::kPathNotFound);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return Fail(r, FromErrno(errno, Error::kFileNotFound));
  if (S_ISDIR(st.st_mode) || ReadOnly(st)) return Fail(r, Error::kAccessDenied);
  if (unlink(path.c_str()) != 0) return Fail(r, FromErrno(errno, Error::kFileNotFound));
  Succeed(r);
}

void SeekHandle(Regs& r) {
  Handle* h = Lookup(r.bx);
  if (!h) return Fail(r, Error::kInvalidHandle);
  if (r.al > 2) return Fail(r, Error::kInvalidFunction);
  if (h->kind != Kind::kFile) {
    r.ax = r.dx = 0;
    return Succeed(r);
  }
  int64_t offset = int32_t(uint32_t(r.cx) << 16 | r.dx);
  int whence = r.al == 0 ? SEEK_SET : r.al == 1 ? SEEK_CUR : SEEK_END;
  off_t base = whence == SEEK_SET ? 0 : lseek(h->fd, 0, whence);
  if (base < 0) return Fail(r, Error::kAccessDenied);
  int64_t target = int64_t(base) + offset;
  // A position before the file's start or beyond what DX:AX can report would be a lie.
  if (target < 0 || target > int64_t(0xFFFFFFFF)) return Fail(r, Error::kSeekError);
  if (lseek(h->fd, off_t(target), SEEK_SET) < 0) return Fail(r, Error::kSeekError);
  r.ax = uint16_t(target);
  r.dx = uint16_t(uint64_t(target) >> 16);
  Succeed(r);
}

void Attributes(Regs& r) {
  if (r.al > 1) return Fail(r, Error::kInvalidFunction);
  std::string name;
  if (!names::ReadAsciz(r.ds, r.dx, &name)) return Fail(r, Error::kPathNotFound);
  if (name.empty() || names::DeviceOf(name) != names::Device::kNone) return Fail(r, Error::kFileNotFound);
  uint16_t path_error = 0;
  std::string path = names::HostPath(name, &path_error);
  if (path_error) return Fail(r, Error::kPathNotFound);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Fail(r, FromErrno(errno, Error::kFileNotFound));
  if (r.al == 0) {
    uint16_t attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
    if (ReadOnly(st)) attributes |= kAttrReadOnly;
    r.cx = r.ax = attributes;
    return Succeed(r);
  }
  if (r.cx & (kAttrVolume | kAttrDirectory)) return Fail(r, Error::kAccessDenied);
  // DOS has no links: a change made through one would land on a file the program never named.
  struct stat link;
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return Fail(r, Error::kAccessDenied);
  // Hidden, system and archive have no host meaning; they are taken and forgotten.
  mode_t mode = (r.cx & kAttrReadOnly) ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
  if (chmod(path.c_str(), mode & 07777) != 0) return Fail(r, Error::kAccessDenied);
  Succeed(r);
}

void DeviceInformation(Regs& r) {
  if (r.al > 1) return Fail(r, Error::kInvalidFunction);
  Handle* h = Lookup(r.bx);
  if (!h) return Fail(r, Error::kInvalidHandle);
  if (r.al == 1) {
    if (h->kind == Kind::kFile) return Fail(r, Error::kInvalidFunction);
    h->raw = (r.dl & kInfoRaw) != 0;
    return Succeed(r);
  }
  uint16_t info = 0;
  switch (h->kind) {
    case Kind::kFile: info = uint16_t(kInfoFileDriveC | (h->written ? 0 : kInfoFileUnwritten)); break;
    case Kind::kCon: info = kInfoCon; break;
    case Kind::kPrn: info = kInfoPrn; break;
    case Kind::kAux: info = kInfoAux; break;
    case Kind::kNul: info = kInfoNul; break;
    case Kind::kClosed: break;
  }
  if (h->kind != Kind::kFile) info = uint16_t(h->raw ? (info | kInfoRaw) : (info & ~kInfoRaw));
  r.dx = r.ax = info;
  Succeed(r);
}
}  // namespace

void WriteToHandle(uint16_t handle, const uint8_t* bytes, uint16_t count, Regs& r) {
  Handle* h = Lookup(handle);
  if (!h) return Fail(r, Error::kInvalidHandle);
  if (h->access == kAccessRead) return Fail(r, Error::kAccessDenied);
  size_t done = 0;
  switch (h->kind) {
    case Kind::kFile:
      h->written = true;
      if (count == 0) {
        // A write of no bytes sets the file's end at the current position.
        off_t position = lseek(h->fd, 0, SEEK_CUR);
        if (position < 0 || ftruncate(h->fd, position) != 0) return Fail(r, Error::kAccessDenied);
        break;
      }
      host::TouchGuardedMemory(bytes, count);
      while (done < count) {
        ssize_t n = write(h->fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
      }
      // A short count is how DOS reports a full disk; nothing written at all is an error.
      if (done == 0) return Fail(r, Error::kAccessDenied);
      break;
    case Kind::kCon:
      ConsoleWrite(*h, bytes, count);
      done = count;
      break;
    case Kind::kNul: done = count; break;
    case Kind::kPrn:
      if (count != 0 && !PrinterWrite(bytes, count, &done) && done == 0) return Fail(r, Error::kAccessDenied);
      break;
    case Kind::kAux:
      // No serial device is attached: the bytes would go nowhere, so the write fails.
      if (count != 0) return Fail(r, Error::kAccessDenied);
      break;
    case Kind::kClosed: return Fail(r, Error::kInvalidHandle);
  }
  r.ax = uint16_t(done);
  Succeed(r);
}

void RemoveLeftoverCopies(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + kCopySuffix;
  DIR* dir = opendir(directory.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() != prefix.size() + kCopyRandomChars || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string copy = directory + "/" + name;
    int fd = open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // Only the reader's own copies, and only those no running save holds.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlink(copy.c_str());
    close(fd);
  }
  closedir(dir);
}

void ResetHandles(uint16_t program_psp) {
  CloseAllHandles();
  state.handles_psp = program_psp;
  // stdin, stdout, stderr, stdaux, stdprn
  handles[0] = Handle{Kind::kCon, -1, kAccessReadWrite, false, false, 1};
  handles[1] = Handle{Kind::kCon, -1, kAccessReadWrite, false, false, 1};
  handles[2] = Handle{Kind::kCon, -1, kAccessReadWrite, false, false, 2};
  handles[3] = Handle{Kind::kAux, -1, kAccessReadWrite, false, false, 1};
  handles[4] = Handle{Kind::kPrn, -1, kAccessWrite, false, false, 1};
  for (int i = 0; i < kMaxHandles; ++i) MirrorJobFileTable(i);
}

void CloseAllHandles() {
  // As DOS does when a program ends: every file is closed, and what was written stays.
  for (int i = 0; i < kMaxHandles; ++i) {
    if (handles[i].kind == Kind::kFile && handles[i].fd >= 0) CloseFile(i);
    handles[i] = Handle{};
  }
  state.handles_psp = 0;
}

void HandleService(Regs& r) {
  switch (r.ah) {
    case 0x3C: return OpenOrCreate(r, true);
    case 0x3D: return OpenOrCreate(r, false);
    case 0x3E: return CloseHandle(r);
    case 0x3F: return Read(r);
    case 0x40: return WriteHandle(r);
    case 0x41: return Delete(r);
    case 0x42: return SeekHandle(r);
    case 0x43: return Attributes(r);
    case 0x44: return DeviceInformation(r);
    case 0x5A: return CreateTemporary(r);
    case 0x5B: return CreateNew(r);
    default: return Fail(r, Error::kInvalidFunction);
  }
}

}  // namespace pc::dos
