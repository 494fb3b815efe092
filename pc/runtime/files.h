// Files as the run-time library offers them: untyped files of record size 1 over DOS handles. Every
// operation goes through INT 21h and reports failure by its result, as the library's I/O checking off did.
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/core/memory.h"

namespace pc::rt {

enum class FileMode : uint8_t { kReadOnly = 0, kWriteOnly = 1, kReadWrite = 2 };

struct File {
  uint16_t handle = 0xFFFF;  // FFFFh: not open
  bool IsOpen() const { return handle != 0xFFFF; }
};

bool Reset(File& file, std::string_view dos_name, FileMode mode);  // open an existing file
bool Rewrite(File& file, std::string_view dos_name);               // create or truncate, read-write
bool Close(File& file);
// Reads up to count bytes at the file position; *done gets the count read. False on a DOS error, and
// when done is null and fewer than count bytes came.
bool BlockRead(File& file, FarPtr buffer, uint16_t count, uint16_t* done);
// False on a DOS error and on a short write (a full disk); *done gets the count written.
bool BlockWrite(File& file, FarPtr buffer, uint16_t count, uint16_t* done);
bool Truncate(File& file);  // the file ends at the current position
bool Seek(File& file, uint32_t position);
bool FileSize(File& file, uint32_t* size);
bool FilePos(File& file, uint32_t* position);
bool Erase(std::string_view dos_name);
// False when the new name is taken: DOS never replaces a file by a rename.
bool Rename(std::string_view old_name, std::string_view new_name);
// A new file under a unique name in the folder (create temporary file); *name gets its whole name.
bool CreateTemporary(File& file, std::string_view folder, std::string* name);
bool SetFileAttributes(std::string_view dos_name, uint16_t attributes);

}  // namespace pc::rt
