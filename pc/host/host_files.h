// Whole host files read and written with the C library's stdio. The engine keeps C++ streams out: a
// single stream pulls the whole locale machinery into every issue, about a quarter of its size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc::hostfile {

// Nothing when the file cannot be opened or read (a folder, no permission), or holds more than
// max_bytes (errno EFBIG; no more than that is ever read); errno says why.
std::optional<std::string> Read(const std::string& path, size_t max_bytes = SIZE_MAX);
// Creates or truncates; false when anything could not be written.
bool Write(const std::string& path, std::string_view bytes);

}  // namespace pc::hostfile
