// Code page 437, the character set of the program's screens, files and standard output.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc::cp437 {

// The glyph's Unicode character: 01h-1Fh and 7Fh are the symbols the screen shows for them (☺ ... ▼, ⌂);
// 00h is shown as a space.
char32_t ToUnicode(uint8_t c);

// The inverse of ToUnicode. In addition the ASCII control characters U+0000-U+001F map to their own byte,
// so that tab, CR and LF in text keep their meaning for callers; the symbols ☺ ... ▼ map to the same bytes.
// U+0020 maps to 20h (not 00h).
std::optional<uint8_t> FromUnicode(char32_t u);

// Every byte as its glyph (so CR and LF become ♪ and ◙): for showing screens.
std::string ToUtf8(std::string_view cp437_bytes);
// As ToUtf8, but TAB, LF and CR stay the controls they are: for standard output and error. Every other
// control byte, DEL included, comes out as its glyph.
std::string TextToUtf8(std::string_view cp437_bytes);

// Converts UTF-8 text; on a character that has no code page 437 form (or bad UTF-8) returns nullopt and
// sets *bad_at to its byte index in the input. Overlong forms, surrogates and values above U+10FFFF are bad
// UTF-8.
std::optional<std::string> FromUtf8(std::string_view utf8, size_t* bad_at = nullptr);

}  // namespace pc::cp437
