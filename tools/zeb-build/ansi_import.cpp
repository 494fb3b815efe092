// ANSI art as the DOS console driver drew it: an 80-column screen that wraps, a cursor the codes move, and
// the SGR colour codes turned into text attributes.
#include <algorithm>
#include <array>
#include <cstring>

#include "pc/host/text_colours.h"
#include "program/bank/stage.h"
#include "tools/zeb-build/screen_import.h"

namespace zebbuild {
namespace {

using pc::text_colours::kAnsiToText;
using pc::text_colours::NearestTextColour;
using pc::text_colours::TextColourOf256;

constexpr size_t kSauceSize = 128;
constexpr size_t kCommentLineSize = 64;
// No text the viewer can stage is longer; a cursor moved past it would only make the builder allocate
// without end (a few bytes of cursor-down codes reach millions of rows).
constexpr int kMaxArtRows = int(kTextStageBytes / kRowBytes);

uint16_t Word(std::string_view s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

class AnsiScreen {
 public:
  explicit AnsiScreen(int width) : width_(width) {}

  void Put(uint8_t c) {
    Cell(x_, y_) = {c, Attribute()};
    Touch(y_);
    if (++x_ >= width_) {
      x_ = 0;
      ++y_;
    }
  }
  void CarriageReturn() { x_ = 0; }
  void LineFeed() {
    x_ = 0;
    ++y_;
  }
  void Tab() { x_ = std::min(width_ - 1, (x_ / 8 + 1) * 8); }

  // False for a sequence the importer does not know; it changes nothing.
  bool Control(char final, const std::vector<int>& p, bool private_mode) {
    auto arg = [&](size_t i, int fallback) { return i < p.size() && p[i] > 0 ? p[i] : fallback; };
    switch (final) {
      case 'A': y_ = std::max(0, y_ - arg(0, 1)); break;
      case 'B': y_ += arg(0, 1); break;
      case 'C': x_ = std::min(width_ - 1, x_ + arg(0, 1)); break;
      case 'D': x_ = std::max(0, x_ - arg(0, 1)); break;
      case 'H':
      case 'f':
        y_ = arg(0, 1) - 1;
        x_ = std::min(width_ - 1, arg(1, 1) - 1);
        break;
      case 'J':
        if (arg(0, 0) == 2) {
          for (int row = 0; row < int(rows_.size()); ++row) EraseRow(row, 0);
          x_ = y_ = 0;
        }
        break;
      case 'K': EraseRow(y_, x_); break;
      case 's': saved_x_ = x_, saved_y_ = y_; break;
      case 'u': x_ = saved_x_, y_ = saved_y_; break;
      case 'm': Select(p); break;
      case 'h':
        if (private_mode && arg(0, 0) == 33) ice_mode_ = true;
        break;
      case 't':  // PabloDraw's 24-bit colour: 0 background or 1 foreground, then red, green, blue
        if (p.size() == 4 && (p[0] == 0 || p[0] == 1)) {
          Select({p[0] == 1 ? 38 : 48, 2, p[1], p[2], p[3]});
          return true;
        }
        return false;
      case 'l':
      case 'n': break;  // modes and reports that do not change what the art looks like
      default: return false;
    }
    return true;
  }
  // How many colour codes of 256 or 24-bit colour were brought down to the sixteen text colours.
  int DeepColours() const { return deep_colours_; }
  bool TooLong() const { return too_long_; }

  TextScreen Result() const {
    TextScreen screen;
    screen.cells.reserve(size_t(used_rows_) * kRowBytes);
    for (int row = 0; row < used_rows_; ++row) {
      for (int col = 0; col < kColumns; ++col) {
        const auto& cell = rows_[row][col];
        screen.cells.push_back(cell.first);
        screen.cells.push_back(cell.second);
      }
    }
    return screen;
  }
  bool IceMode() const { return ice_mode_; }

 private:
  using CellPair = std::pair<uint8_t, uint8_t>;

  CellPair& Cell(int x, int y) {
    if (y >= kMaxArtRows) {
      too_long_ = true;
      return beyond_;
    }
    while (int(rows_.size()) <= y) {
      rows_.emplace_back();
      rows_.back().fill({kBlankCharacter, kBlankAttribute});
    }
    return rows_[y][x];
  }
  void Touch(int y) {
    if (y < kMaxArtRows) used_rows_ = std::max(used_rows_, y + 1);
  }
  void EraseRow(int y, int from_x) {
    for (int col = from_x; col < kColumns; ++col) Cell(col, y) = {kBlankCharacter, Attribute()};
    Touch(y);
  }
  uint8_t Attribute() const {
    uint8_t fg = foreground_, bg = background_;
    if (reverse_) std::swap(fg, bg);
    return uint8_t((blink_ ? 0x80 : 0) | bg << 4 | (bold_ ? 0x08 : 0) | fg);
  }
  void Select(const std::vector<int>& p) {
    if (p.empty()) Reset();
    for (size_t i = 0; i < p.size(); ++i) {
      int code = p[i];
      if ((code == 38 || code == 48) && i + 1 < p.size()) {
        int colour = -1;
        if (p[i + 1] == 5 && i + 2 < p.size()) {
          colour = TextColourOf256(std::min(p[i + 2], 255));
          i += 2;
        } else if (p[i + 1] == 2 && i + 4 < p.size()) {
          colour = NearestTextColour(std::min(p[i + 2], 255), std::min(p[i + 3], 255), std::min(p[i + 4], 255));
          i += 4;
        } else {
          ++i;
        }
        if (colour < 0) continue;
        ++deep_colours_;
        // A bright background is the blink bit, as with codes 100..107.
        if (code == 38) foreground_ = uint8_t(colour & 7), bold_ = (colour & 8) != 0;
        else background_ = uint8_t(colour & 7), blink_ = (colour & 8) != 0;
        continue;
      }
      if (code == 0) Reset();
      else if (code == 1) bold_ = true;
      else if (code == 2 || code == 22) bold_ = false;
      else if (code == 5 || code == 6) blink_ = true;
      else if (code == 25) blink_ = false;
      else if (code == 7) reverse_ = true;
      else if (code == 27) reverse_ = false;
      else if (code >= 30 && code <= 37) foreground_ = kAnsiToText[code - 30];
      else if (code == 39) foreground_ = 7;
      else if (code >= 40 && code <= 47) background_ = kAnsiToText[code - 40];
      else if (code == 49) background_ = 0;
      else if (code >= 90 && code <= 97) foreground_ = kAnsiToText[code - 90], bold_ = true;
      else if (code >= 100 && code <= 107) background_ = kAnsiToText[code - 100], blink_ = true;
    }
  }
  void Reset() {
    foreground_ = 7, background_ = 0;
    bold_ = blink_ = reverse_ = false;
  }

  int width_;
  int x_ = 0, y_ = 0, saved_x_ = 0, saved_y_ = 0;
  int used_rows_ = 0;
  uint8_t foreground_ = 7, background_ = 0;
  bool bold_ = false, blink_ = false, reverse_ = false, ice_mode_ = false;
  int deep_colours_ = 0;
  bool too_long_ = false;
  CellPair beyond_{};
  std::vector<std::array<CellPair, kColumns>> rows_;
};

int LineOf(std::string_view bytes, size_t at) {
  return 1 + int(std::count(bytes.begin(), bytes.begin() + std::min(at, bytes.size()), '\n'));
}

}  // namespace

std::string_view StripSauce(std::string_view bytes, Sauce* sauce, bool binary) {
  *sauce = Sauce{};
  std::string_view art = bytes;
  if (bytes.size() >= kSauceSize && bytes.substr(bytes.size() - kSauceSize, 7) == "SAUCE00") {
    std::string_view record = bytes.substr(bytes.size() - kSauceSize);
    sauce->present = true;
    sauce->data_type = uint8_t(record[94]);
    sauce->file_type = uint8_t(record[95]);
    uint16_t info1 = Word(record, 96), info2 = Word(record, 98);
    uint8_t comments = uint8_t(record[104]), flags = uint8_t(record[105]);
    if (sauce->data_type == 1) {  // character art: width and lines in the first two info words
      sauce->width = info1;
      sauce->rows = info2;
    } else if (sauce->data_type == 5) {  // binary text: the width in character pairs is the file type
      sauce->width = sauce->file_type * 2;
    }
    sauce->ice_colours = (flags & 1) != 0;
    art = bytes.substr(0, bytes.size() - kSauceSize);
    size_t comment_size = 5 + size_t(comments) * kCommentLineSize;
    if (comments > 0 && art.size() >= comment_size && art.substr(art.size() - comment_size, 5) == "COMNT") {
      art.remove_suffix(comment_size);
    }
  }
  if (binary) {
    if (sauce->present && !art.empty() && art.back() == '\x1a') art.remove_suffix(1);
    return art;
  }
  // Everything behind the end-of-file byte is the drawing program's, never the art's.
  size_t eof = art.find('\x1a');
  if (eof != std::string_view::npos) art = art.substr(0, eof);
  return art;
}

namespace {

// The escapes a DOS console does not know, left out of the art: how many, and where the first was.
struct UnknownEscapes {
  int count = 0;
  int first_line = 0;
  std::string first;
};

// The art's bytes drawn onto the screen as the console would, control strings and sequences parsed;
// broken ones are errors at their line.
UnknownEscapes DrawArt(std::string_view art, AnsiScreen& screen, const std::string& file, Problems& problems) {
  // Problems are found in the order of the art, so the line count is carried along: counting from the
  // start for each would make a file full of broken sequences take quadratic time.
  size_t counted = 0;
  int counted_line = 1;
  auto line_of = [&](size_t at) {
    size_t to = std::min(at, art.size());
    if (to < counted) return LineOf(art, at);
    counted_line += int(std::count(art.begin() + long(counted), art.begin() + long(to), '\n'));
    counted = to;
    return counted_line;
  };
  UnknownEscapes unknown;
  auto note_unknown = [&](size_t at, size_t end) {
    if (unknown.count++ == 0) {
      unknown.first_line = line_of(at);
      unknown.first = "ESC" + std::string(art.substr(at + 1, std::min<size_t>(end - at, 12)));
    }
  };
  for (size_t i = 0; i < art.size(); ++i) {
    uint8_t c = uint8_t(art[i]);
    if (c == 0x1b && i + 1 < art.size() && std::strchr("]PX^_", art[i + 1]) != nullptr && art[i + 1] != 0) {
      // A control string (OSC such as a hyperlink, DCS, SOS, PM, APC): up to BEL or ESC \, never drawn.
      size_t j = i + 2;
      while (j < art.size() && art[j] != '\a' && !(art[j] == 0x1b && j + 1 < art.size() && art[j + 1] == '\\')) ++j;
      if (j >= art.size()) {
        problems.Error({file, line_of(i), 0}, "the art ends inside a control string: complete or remove it");
        break;
      }
      i = art[j] == '\a' ? j : j + 1;
    } else if (c == 0x1b && i + 1 < art.size() && art[i + 1] != '[') {
      note_unknown(i, i + 1);  // a two-byte escape: nothing on a DOS console
      ++i;
    } else if (c == 0x1b && i + 1 < art.size() && art[i + 1] == '[') {
      // A control sequence: parameter bytes 30h..3Fh, intermediate bytes 20h..2Fh, one final byte.
      size_t j = i + 2;
      bool private_mode = j < art.size() && (art[j] == '?' || art[j] == '=' || art[j] == '<' || art[j] == '>');
      if (private_mode) ++j;
      std::vector<int> params(1, 0);
      bool given = false;
      while (j < art.size() && uint8_t(art[j]) >= 0x30 && uint8_t(art[j]) <= 0x3F) {
        if (art[j] == ';') {
          params.push_back(0);
        } else if (art[j] >= '0' && art[j] <= '9') {
          params.back() = std::min(9999, params.back() * 10 + (art[j] - '0'));
          given = true;
        }
        ++j;
      }
      while (j < art.size() && uint8_t(art[j]) >= 0x20 && uint8_t(art[j]) <= 0x2F) ++j;
      if (j >= art.size() || uint8_t(art[j]) < 0x40 || uint8_t(art[j]) > 0x7E) {
        problems.Error({file, line_of(i), 0}, j >= art.size()
                                                  ? "the art ends inside an escape sequence: complete or remove it"
                                                  : "a broken escape sequence: complete or remove it");
        if (j >= art.size()) break;
        i = j - 1;
        continue;
      }
      if (!given && params.size() == 1) params.clear();
      if (!screen.Control(art[j], params, private_mode)) note_unknown(i, j);
      i = j;
    } else if (c == '\r') {
      screen.CarriageReturn();
    } else if (c == '\n') {
      screen.LineFeed();
    } else if (c == '\t') {
      screen.Tab();
    } else {
      screen.Put(c);
    }
  }
  return unknown;
}

// A SAUCE height beyond the art's last row is blank rows, as a viewer of the art shows it.
void PadToSauceRows(TextScreen& result, const Sauce& sauce) {
  if (sauce.rows > result.Rows() && sauce.rows <= kMaxArtRows) {
    size_t used = result.cells.size();
    result.cells.resize(size_t(sauce.rows) * kRowBytes);
    for (size_t k = used; k < result.cells.size(); k += 2) {
      result.cells[k] = kBlankCharacter;
      result.cells[k + 1] = kBlankAttribute;
    }
  }
}

}  // namespace

TextScreen ImportAnsi(std::string_view bytes, const std::string& file, Problems& problems) {
  Sauce sauce;
  std::string_view art = StripSauce(bytes, &sauce);
  int width = sauce.width > 0 ? sauce.width : kColumns;
  if (width > kColumns) {
    problems.Error({file, 0, 0}, "the art is " + std::to_string(width) +
                                     " columns wide (SAUCE record); a screen holds 80: redraw it 80 wide");
    width = kColumns;
  }
  AnsiScreen screen(width);
  UnknownEscapes unknown = DrawArt(art, screen, file, problems);
  if (screen.DeepColours() > 0) {
    problems.Warning({file, 0, 0}, std::to_string(screen.DeepColours()) +
                                       " colour codes of 256 or 24-bit colour were drawn in the nearest of the "
                                       "sixteen text colours: check the art on the magazine's screen");
  }
  if (unknown.count > 0) {
    problems.Warning({file, unknown.first_line, 0},
                     std::to_string(unknown.count) +
                         " escape sequences the DOS console does not know were left out (the "
                         "first: " +
                         unknown.first + ")");
  }
  if (screen.TooLong()) {
    problems.Error({file, 0, 0}, "the art reaches past row " + std::to_string(kMaxArtRows) +
                                     ", more than any text the viewer can hold: shorten it");
  }
  if (sauce.rows > kMaxArtRows) {
    problems.Error({file, 0, 0}, "the SAUCE record gives " + std::to_string(sauce.rows) +
                                     " rows, more than any text the viewer can hold (" + std::to_string(kMaxArtRows) +
                                     "): correct its height");
  }
  TextScreen result = screen.Result();
  PadToSauceRows(result, sauce);
  if (sauce.ice_colours || screen.IceMode()) {
    size_t bright = 0;
    for (size_t k = 1; k < result.cells.size(); k += 2) bright += (result.cells[k] & 0x80) != 0;
    if (bright > 0) {
      problems.Warning({file, 0, 0}, "drawn with iCE colours: " + std::to_string(bright) +
                                         " cells with a bright background will blink on the magazine's "
                                         "text screen; use dark backgrounds there");
    }
  }
  return result;
}

}  // namespace zebbuild
