// Untyped files over DOS handles. Names travel to DOS as ASCIZ strings in a buffer of the program's
// static data, since DOS reads them from conventional memory.
#include "pc/runtime/files.h"

#include "pc/core/interrupts.h"
#include "pc/runtime/runtime.h"
#include "pc/runtime/startup.h"

namespace pc::rt {
namespace {
bool Dos(Regs& r) {
  Int(0x21, r);
  return !r.cf;
}

// Puts the name into the static buffer; false when it does not fit (or holds a NUL, which would cut it).
bool NameInto(std::string_view name, Regs& r) {
  FarPtr buffer = detail::FileNameBuffer();
  if (buffer.IsNull() || name.size() >= detail::kFileNameBufferBytes || name.find('\0') != std::string_view::npos)
    return false;
  uint8_t* p = Ptr(buffer);
  for (size_t i = 0; i < name.size(); ++i) p[i] = uint8_t(name[i]);
  p[name.size()] = 0;
  r.ds = buffer.seg;
  r.dx = buffer.off;
  return true;
}

// The calls that take two names find them side by side in the buffer.
bool TwoNamesInto(std::string_view first, std::string_view second, Regs& r) {
  constexpr uint32_t kHalf = detail::kFileNameBufferBytes / 2;
  FarPtr buffer = detail::FileNameBuffer();
  if (buffer.IsNull() || first.size() >= kHalf || second.size() >= kHalf) return false;
  if (first.find('\0') != std::string_view::npos || second.find('\0') != std::string_view::npos) return false;
  uint8_t* p = Ptr(buffer);
  for (size_t i = 0; i < first.size(); ++i) p[i] = uint8_t(first[i]);
  p[first.size()] = 0;
  for (size_t i = 0; i < second.size(); ++i) p[kHalf + i] = uint8_t(second[i]);
  p[kHalf + second.size()] = 0;
  r.ds = r.es = buffer.seg;
  r.dx = buffer.off;
  r.di = uint16_t(buffer.off + kHalf);
  return true;
}

bool SeekTo(File& file, uint8_t whence, int32_t offset, uint32_t* position) {
  if (!file.IsOpen()) return false;
  Regs r;
  r.ah = 0x42;
  r.al = whence;
  r.bx = file.handle;
  r.cx = uint16_t(uint32_t(offset) >> 16);
  r.dx = uint16_t(uint32_t(offset));
  if (!Dos(r)) return false;
  if (position) *position = uint32_t(r.dx) << 16 | r.ax;
  return true;
}
}  // namespace

bool Reset(File& file, std::string_view dos_name, FileMode mode) {
  if (file.IsOpen()) Close(file);
  Regs r;
  if (!NameInto(dos_name, r)) return false;
  r.ah = 0x3D;
  r.al = uint8_t(mode);
  if (!Dos(r)) return false;
  file.handle = r.ax;
  return true;
}

bool Rewrite(File& file, std::string_view dos_name) {
  if (file.IsOpen()) Close(file);
  Regs r;
  if (!NameInto(dos_name, r)) return false;
  r.ah = 0x3C;
  r.cx = 0;
  if (!Dos(r)) return false;
  file.handle = r.ax;
  return true;
}

bool Close(File& file) {
  if (!file.IsOpen()) return false;
  Regs r;
  r.ah = 0x3E;
  r.bx = file.handle;
  file.handle = 0xFFFF;
  return Dos(r);
}

namespace {
// Read (3Fh) or write (40h) of count bytes at the buffer; *moved gets the count DOS reports.
bool Transfer(uint8_t function, const File& file, FarPtr buffer, uint16_t count, uint16_t* moved) {
  Regs r;
  r.ah = function;
  r.bx = file.handle;
  r.cx = count;
  r.ds = buffer.seg;
  r.dx = buffer.off;
  if (!Dos(r)) return false;
  *moved = r.ax;
  return true;
}
}  // namespace

bool BlockRead(File& file, FarPtr buffer, uint16_t count, uint16_t* done) {
  if (done) *done = 0;
  if (!file.IsOpen()) return false;
  if (count == 0) return true;
  uint16_t moved = 0;
  if (!Transfer(0x3F, file, buffer, count, &moved)) return false;
  if (done) *done = moved;
  // Without a count to report, fewer bytes than asked for is a failed read.
  return done || moved == count;
}

bool BlockWrite(File& file, FarPtr buffer, uint16_t count, uint16_t* done) {
  if (done) *done = 0;
  if (!file.IsOpen()) return false;
  // DOS takes a write of no bytes as "cut the file here"; a block write of nothing writes nothing.
  if (count == 0) return true;
  uint16_t moved = 0;
  if (!Transfer(0x40, file, buffer, count, &moved)) return false;
  if (done) *done = moved;
  // A short count means a full disk: the bytes that did not fit are lost, which is a failure.
  return moved == count;
}

bool Truncate(File& file) {
  if (!file.IsOpen()) return false;
  Regs r;
  r.ah = 0x40;
  r.bx = file.handle;
  r.cx = 0;
  return Dos(r);
}

bool Seek(File& file, uint32_t position) { return SeekTo(file, 0, int32_t(position), nullptr); }

bool FilePos(File& file, uint32_t* position) { return SeekTo(file, 1, 0, position); }

bool FileSize(File& file, uint32_t* size) {
  uint32_t here;
  if (!SeekTo(file, 1, 0, &here) || !SeekTo(file, 2, 0, size)) return false;
  return SeekTo(file, 0, int32_t(here), nullptr);
}

bool Erase(std::string_view dos_name) {
  Regs r;
  if (!NameInto(dos_name, r)) return false;
  r.ah = 0x41;
  return Dos(r);
}

bool Rename(std::string_view old_name, std::string_view new_name) {
  Regs r;
  if (!TwoNamesInto(old_name, new_name, r)) return false;
  r.ah = 0x56;
  return Dos(r);
}

bool CreateTemporary(File& file, std::string_view folder, std::string* name) {
  if (file.IsOpen()) Close(file);
  Regs r;
  // DOS writes the new name behind the folder's, so the buffer keeps room for it.
  constexpr size_t kRoom = 16;
  if (folder.size() + kRoom >= detail::kFileNameBufferBytes || !NameInto(folder, r)) return false;
  r.ah = 0x5A;
  r.cx = 0;
  if (!Dos(r)) return false;
  file.handle = r.ax;
  *name = reinterpret_cast<const char*>(Ptr(detail::FileNameBuffer()));
  return true;
}

bool SetFileAttributes(std::string_view dos_name, uint16_t attributes) {
  Regs r;
  if (!NameInto(dos_name, r)) return false;
  r.ah = 0x43;
  r.al = 0x01;
  r.cx = attributes;
  return Dos(r);
}

}  // namespace pc::rt
