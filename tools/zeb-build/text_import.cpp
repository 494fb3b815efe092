// Raw screens and UTF-8 text files.
#include <algorithm>
#include <cstdio>

#include "pc/host/cp437/cp437.h"
#include "tools/zeb-build/screen_import.h"

namespace zebbuild {
namespace {

constexpr int kTabWidth = 8;

// Length of the UTF-8 sequence a lead byte starts (1 for a stray byte, so the scan always moves on).
size_t SequenceLength(uint8_t lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::string Describe(std::string_view sequence) {
  uint32_t cp = 0;
  size_t n = SequenceLength(uint8_t(sequence[0]));
  if (n > sequence.size() || n == 1) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "byte %02Xh", uint8_t(sequence[0]));
    return uint8_t(sequence[0]) < 0x80 ? "that character" : std::string(hex) + " (not UTF-8)";
  }
  cp = uint8_t(sequence[0]) & (0xFF >> (n + 1));
  for (size_t k = 1; k < n; ++k) cp = cp << 6 | (uint8_t(sequence[k]) & 0x3F);
  char text[32];
  std::snprintf(text, sizeof text, "U+%04X", unsigned(cp));
  return std::string("'") + std::string(sequence.substr(0, n)) + "' (" + text + ")";
}

}  // namespace

TextScreen ImportBin(std::string_view bytes, const std::string& file, Problems& problems) {
  Sauce sauce;
  std::string_view raw = StripSauce(bytes, &sauce, true);
  int width = sauce.width > 0 ? sauce.width : kColumns;
  TextScreen screen;
  if (width > kColumns) {
    problems.Error({file, 0, 0}, "the screen is " + std::to_string(width) +
                                     " columns wide (SAUCE record); a screen holds 80: save it 80 wide");
    return screen;
  }
  size_t row_bytes = size_t(width) * 2;
  if (raw.size() % row_bytes != 0) {
    problems.Error({file, 0, 0}, "holds " + std::to_string(raw.size()) + " bytes, not whole rows of " +
                                     std::to_string(row_bytes) +
                                     " (character, attribute per cell): save it as a raw screen");
    return screen;
  }
  for (size_t at = 0; at < raw.size(); at += row_bytes) {
    screen.cells.insert(screen.cells.end(), raw.begin() + at, raw.begin() + at + row_bytes);
    for (int col = width; col < kColumns; ++col) {
      screen.cells.push_back(kBlankCharacter);
      screen.cells.push_back(kBlankAttribute);
    }
  }
  return screen;
}

TextScreen ImportUtf8Text(std::string_view bytes, const std::string& file, uint8_t attribute, Problems& problems) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  TextScreen screen;
  int line_number = 0;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    std::string_view line = bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? bytes.size() : end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // Tabs and control characters are judged in the source, before the code page gives the low byte
    // values their glyphs.
    // A line of control bytes gets one message naming the first and counting the rest, and the source
    // column is kept as the scan goes, so a megabyte of them costs no more than a megabyte of text.
    std::string expanded;
    bool ok = true;
    int column = 0;
    int source_column = 0;
    size_t controls = 0;
    uint8_t first_control = 0;
    int first_control_column = 0;
    for (size_t k = 0; k < line.size(); ++k) {
      uint8_t c = uint8_t(line[k]);
      source_column += (c & 0xC0) != 0x80;
      if (c == '\t') {
        int n = kTabWidth - column % kTabWidth;
        expanded.append(size_t(n), ' ');
        column += n;
        continue;
      }
      if (c < 0x20 || c == 0x7F) {
        if (controls++ == 0) {
          first_control = c;
          first_control_column = source_column;
        }
        ok = false;
      }
      expanded.push_back(char(c));
      column += (c & 0xC0) != 0x80;
    }
    if (controls > 0) {
      std::string more = controls > 1 ? " (and " + std::to_string(controls - 1) + " more on this line)" : "";
      problems.Error({file, line_number, first_control_column},
                     "control character " + std::to_string(first_control) + " in the text" + more + ": remove it");
    }

    // Convert piece by piece so that every character without a code page 437 form is reported, not
    // only the first one of the file.
    std::string row;
    size_t done = 0;
    size_t counted = 0;  // the column of expanded[counted] is `column_at`, carried along
    int column_at = 1;
    while (done < expanded.size()) {
      size_t bad = 0;
      std::optional<std::string> part = pc::cp437::FromUtf8(std::string_view(expanded).substr(done), &bad);
      if (part) {
        row += *part;
        break;
      }
      ok = false;
      size_t at = done + std::min(bad, expanded.size() - done - 1);
      for (; counted < at; ++counted) column_at += (uint8_t(expanded[counted]) & 0xC0) != 0x80;
      problems.Error({file, line_number, column_at},
                     Describe(std::string_view(expanded).substr(at)) +
                         " has no form in code page 437: replace it with a character the screen can show");
      done = at + SequenceLength(uint8_t(expanded[at]));
    }
    if (!ok) continue;
    if (row.size() > size_t(kColumns)) {
      problems.Error({file, line_number, kColumns + 1},
                     "the line is " + std::to_string(row.size()) + " characters long; a screen row holds 80: break it");
      continue;
    }
    row.resize(kColumns, char(kBlankCharacter));
    for (char c : row) {
      screen.cells.push_back(uint8_t(c));
      screen.cells.push_back(attribute);
    }
  }
  return screen;
}

}  // namespace zebbuild
