// Code page 437, the character set of the program's screens, files and standard output.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc::cp437 {

char32_t ToUnicode(uint8_t c);  // the glyph's Unicode character (00h is shown as a space)
std::optional<uint8_t> FromUnicode(char32_t u);

std::string ToUtf8(std::string_view cp437_bytes);
// Converts UTF-8 text; on a character that has no code page 437 form (or bad UTF-8) returns nullopt and
// sets *bad_at to its byte index in the input.
std::optional<std::string> FromUtf8(std::string_view utf8, size_t* bad_at = nullptr);

}  // namespace pc::cp437
