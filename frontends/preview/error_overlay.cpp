/*
 * Turns an error's UTF-8 text into rows of fixed width and paints them over the top of a pixel
 * frame or a grid of terminal cells. Both painters first have OverlayLines cut the text to their
 * own size, then decode each row again, so that one code point takes one column. Nothing is kept
 * between calls, and the picture is changed in place.
 */
#include "frontends/preview/error_overlay.h"

#include <algorithm>

#include "pc/chips/vga/fonts/fonts.h"
#include "pc/host/cp437/cp437.h"

namespace frontends::preview {
namespace {

constexpr uint32_t kBoxColour = 0xAA0000, kTextColour = 0xFFFFFF;

// Code points, one a character, so that lines are cut by what is shown.
std::u32string Decode(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length: 0xC3 0xA9 is two bytes, (0x03 << 6) | 0x29 = 0xE9. A byte
    // that can't lead counts as one and comes out as a question mark.
    size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    out += length == 1 && b >= 0x80 ? U'?' : c;
    i += length;
  }
  return out;
}

std::string Encode(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) terminal::AppendUtf8(out, c);
  return out;
}

uint8_t Cp437(char32_t c) {
  auto mapped = pc::cp437::FromUnicode(c);
  return mapped ? *mapped : uint8_t('?');
}

}  // namespace

std::vector<std::string> OverlayLines(const std::string& text, size_t columns, size_t max_lines) {
  std::vector<std::string> lines;
  if (columns == 0 || max_lines == 0) return lines;
  std::u32string all = Decode(text);
  std::vector<std::u32string> cut;
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find(U'\n', at);
    std::u32string line = all.substr(at, end == std::u32string::npos ? std::u32string::npos : end - at);
    at = end == std::u32string::npos ? all.size() : end + 1;
    // The body runs once even for an empty line, so blank lines in the text keep their row.
    do {
      cut.push_back(line.substr(0, columns));
      line = line.size() > columns ? line.substr(columns) : std::u32string();
    } while (!line.empty());
  }
  if (cut.size() > max_lines) {
    // The notice takes a row itself: with 12 rows and room for 10, 9 stay and it reports 3 more.
    size_t more = cut.size() - (max_lines - 1);
    cut.resize(max_lines - 1);
    cut.push_back((U"... " + Decode(std::to_string(more)) + U" more lines").substr(0, columns));
  }
  for (const auto& line : cut) lines.push_back(Encode(line));
  return lines;
}

void DrawErrorOverlay(pc::vga::Frame& frame, const std::string& error) {
  if (error.empty() || frame.width < 8 || frame.height < 16 ||
      frame.pixels.size() < size_t(frame.width) * size_t(frame.height))
    return;
  // One column and one row fewer than fit leave room for the 4-pixel margins: 640x400 gives 79
  // columns and at most 24 rows, a box 392 high.
  size_t columns = size_t(frame.width / 8) - 1;
  std::vector<std::string> lines = OverlayLines(error, columns, size_t(frame.height / 16) - 1);
  int box_height = int(lines.size()) * 16 + 8;
  for (int y = 0; y < box_height && y < frame.height; ++y)
    std::fill_n(frame.pixels.begin() + long(y) * frame.width, frame.width, kBoxColour);
  const uint8_t* font = pc::fonts::Font8x16();
  for (size_t n = 0; n < lines.size(); ++n) {
    std::u32string line = Decode(lines[n]);
    for (size_t i = 0; i < line.size(); ++i) {
      // A glyph is 16 bytes, one a pixel row from the top, with the high bit leftmost.
      const uint8_t* glyph = font + Cp437(line[i]) * 16;
      int x0 = 4 + int(i) * 8, y0 = 4 + int(n) * 16;
      for (int row = 0; row < 16; ++row)
        for (int bit = 0; bit < 8; ++bit)
          if (glyph[row] & (0x80 >> bit) && x0 + bit < frame.width)
            frame.pixels[size_t(y0 + row) * frame.width + size_t(x0 + bit)] = kTextColour;
    }
  }
}

void DrawErrorOverlay(terminal::Screen& screen, const std::string& error) {
  if (error.empty() || screen.columns < 2 || screen.rows < 2) return;
  // The bottom row of the screen is never covered.
  std::vector<std::string> lines = OverlayLines(error, size_t(screen.columns), size_t(screen.rows - 1));
  for (size_t n = 0; n < lines.size(); ++n) {
    std::u32string line = Decode(lines[n]);
    for (int c = 0; c < screen.columns; ++c) {
      terminal::Cell& cell = screen.At(c, int(n));
      // Cells past the line's end become blanks in the box colour, so the old picture doesn't show
      // through.
      cell = terminal::Cell{size_t(c) < line.size() ? line[size_t(c)] : U' ', kTextColour, kBoxColour, false};
    }
  }
}

}  // namespace frontends::preview
