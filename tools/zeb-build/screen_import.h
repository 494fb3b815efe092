// Turning what editors draw and write into 80-column text screens: rows of 160 bytes, a character then an
// attribute per cell, as colour text video memory holds them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zeb-build/problems.h"

namespace zebbuild {

constexpr int kColumns = 80;
constexpr int kRowBytes = 160;
constexpr uint8_t kBlankCharacter = 0x20;
constexpr uint8_t kBlankAttribute = 0x07;

struct TextScreen {
  std::vector<uint8_t> cells;  // 160 bytes a row
  int Rows() const { return int(cells.size() / kRowBytes); }
};

// The metadata record many drawing programs append: 128 bytes starting "SAUCE00", optionally preceded by a
// comment block ("COMNT" and 64-byte lines) and the DOS end-of-file byte 1Ah.
struct Sauce {
  bool present = false;
  uint8_t data_type = 0, file_type = 0;
  int width = 0;  // characters, 0 when the record does not say
  int rows = 0;   // lines, 0 when the record does not say
  bool ice_colours = false;
};

// Returns the art without the record, its comments and the end-of-file byte.
// A stream of text art ends at its first end-of-file byte; a binary screen may hold 1Ah anywhere, so only
// the one byte in front of a SAUCE record is dropped there.
std::string_view StripSauce(std::string_view bytes, Sauce* sauce, bool binary = false);

// ANSI art: ESC[ colour and attribute codes, cursor moves, CR/LF, wrap at the art's width.
TextScreen ImportAnsi(std::string_view bytes, const std::string& file, Problems& problems);
// Raw screens: 160 bytes a row (or the width SAUCE gives), as video memory holds them.
TextScreen ImportBin(std::string_view bytes, const std::string& file, Problems& problems);
// UTF-8 text, converted to code page 437, one line a row, every cell in the given attribute.
TextScreen ImportUtf8Text(std::string_view bytes, const std::string& file, uint8_t attribute, Problems& problems);

}  // namespace zebbuild
