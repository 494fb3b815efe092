// DOS names on the host file system: code page 437 names, backslashes, case-blind matching, devices.
#pragma once
#include <cstdint>
#include <string>

namespace pc::dos::names {

enum class Device { kNone, kCon, kPrn, kAux, kNul };

// LPT1/PRN, CON, AUX, NUL in any case, with an optional ':' and an optional drive in front.
Device DeviceOf(const std::string& dos_name);

// The host path for a DOS name. An existing file or directory found under another case is used; when
// nothing matches, the name is given as written. *error gets 3 when a directory on the way is missing.
// A name that begins with '/' is a host path (the program's own) and is used as it stands.
std::string HostPath(const std::string& dos_name, uint16_t* error);

bool IsHostDirectory(const std::string& host_path);

// The ASCIZ string at seg:off, at most max_bytes long. False when no NUL ends it in time.
bool ReadAsciz(uint16_t seg, uint16_t off, std::string* out, size_t max_bytes = 4096);

}  // namespace pc::dos::names
