// Placeholder until the code page lands; delete this file when writing the real tables.
#include "pc/cp437/cp437.h"

namespace pc::cp437 {
char32_t ToUnicode(uint8_t c) { return c; }
std::optional<uint8_t> FromUnicode(char32_t u) {
  if (u < 128) return uint8_t(u);
  return std::nullopt;
}
std::string ToUtf8(std::string_view s) { return std::string(s); }
std::optional<std::string> FromUtf8(std::string_view s, size_t*) { return std::string(s); }
}  // namespace pc::cp437
