#include "frontends/terminal/screen.h"

#include <algorithm>

#include "pc/host/cp437/cp437.h"

namespace frontends::terminal {
namespace {

constexpr int kTextColumns = 80;
constexpr char32_t kUpperHalfBlock = U'\u2580';
constexpr uint32_t kDosGrey = 0xAAAAAA;

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

ColourDepth depth = ColourDepth::kTrueColour;

long Distance(uint32_t a, int r, int g, int b) {
  long dr = long((a >> 16) & 0xFF) - r, dg = long((a >> 8) & 0xFF) - g, db = long(a & 0xFF) - b;
  return dr * dr + dg * dg + db * db;
}

// The terminal's 256-colour table past its first sixteen: a 6x6x6 cube, then 24 greys.
int Nearest256(uint32_t rgb) {
  static constexpr int kLevel[6] = {0, 95, 135, 175, 215, 255};
  auto level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(kLevel[i] - v) < std::abs(kLevel[best] - v)) best = i;
    return best;
  };
  int r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
  int cube = 16 + 36 * level(r) + 6 * level(g) + level(b);
  uint32_t cube_rgb = uint32_t(kLevel[level(r)]) << 16 | uint32_t(kLevel[level(g)]) << 8 | uint32_t(kLevel[level(b)]);
  int grey_step = std::clamp(((r + g + b) / 3 - 3) / 10, 0, 23);
  uint32_t grey = uint32_t(8 + 10 * grey_step) * 0x010101u;
  return Distance(cube_rgb, r, g, b) <= Distance(grey, r, g, b) ? cube : 232 + grey_step;
}

// The sixteen ANSI colours in their SGR order (red is 1), as the adapter's palette shows them.
constexpr uint32_t kAnsi16[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
                                  0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

int Nearest16(uint32_t rgb) {
  int r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
  int best = 0;
  for (int i = 1; i < 16; ++i)
    if (Distance(kAnsi16[i], r, g, b) < Distance(kAnsi16[best], r, g, b)) best = i;
  return best;
}

void AppendColour(std::string& out, bool foreground, uint32_t rgb) {
  if (depth == ColourDepth::k16) {
    int n = Nearest16(rgb);
    out += ';';
    AppendNumber(out, (foreground ? 30 : 40) + (n & 7) + (n >= 8 ? 60 : 0));
    return;
  }
  if (depth == ColourDepth::k256) {
    out += foreground ? ";38;5;" : ";48;5;";
    AppendNumber(out, Nearest256(rgb));
    return;
  }
  out += foreground ? ";38;2;" : ";48;2;";
  AppendNumber(out, int((rgb >> 16) & 0xFF));
  out += ';';
  AppendNumber(out, int((rgb >> 8) & 0xFF));
  out += ';';
  AppendNumber(out, int(rgb & 0xFF));
}

int Luma(uint32_t rgb) { return int(((rgb >> 16) & 0xFF) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb & 0xFF)); }

void AppendSgr(std::string& out, const Cell& c) {
  out += "\x1b[0";
  if (depth == ColourDepth::kNone) {
    if (Luma(c.bg) > Luma(c.fg)) out += ";7";
    else if (Luma(c.fg) > Luma(0xAAAAAA)) out += ";1";
  } else {
    AppendColour(out, true, c.fg);
    AppendColour(out, false, c.bg);
  }
  if (c.blink) out += ";5";
  out += 'm';
}

void AppendMove(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

bool Blank(const Cell& c) { return (c.ch == U' ' || c.ch == U'\u00A0') && c.bg == 0 && !c.blink; }

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

Screen BlankScreen(int columns, int rows) {
  Screen s;
  s.columns = std::max(0, columns);
  s.rows = std::max(0, rows);
  Cell blank;
  blank.fg = 0xAAAAAA;
  s.cells.assign(size_t(s.columns) * s.rows, blank);
  return s;
}

Screen TextScreen(const std::vector<pc::vga::TextCell>& cells, const uint32_t (&palette)[16], bool blink_enabled,
                  const pc::vga::TextCursor& cursor) {
  Screen s = BlankScreen(kTextColumns, int(cells.size()) / kTextColumns);
  s.text = true;
  for (size_t i = 0; i < s.cells.size(); ++i) {
    uint8_t attr = cells[i].attr;
    Cell& c = s.cells[i];
    c.ch = pc::cp437::ToUnicode(cells[i].ch);
    if (c.ch == 0) c.ch = U' ';
    c.fg = palette[attr & 15];
    c.bg = palette[blink_enabled ? (attr >> 4) & 7 : attr >> 4];
    c.blink = blink_enabled && (attr & 0x80);
  }
  s.cursor_visible = cursor.visible;
  s.cursor_column = cursor.column;
  s.cursor_row = cursor.row;
  return s;
}

bool BlinkEnabled(const std::vector<pc::vga::TextCell>& cells, const uint32_t (&palette)[16],
                  const pc::vga::Frame& frame) {
  int rows = int(cells.size()) / kTextColumns;
  if (rows == 0 || frame.width < kTextColumns || frame.height < rows ||
      frame.pixels.size() < size_t(frame.width) * frame.height)
    return true;
  int cell_w = frame.width / kTextColumns, cell_h = frame.height / rows;
  for (size_t i = 0; i < size_t(rows) * kTextColumns; ++i) {
    uint8_t attr = cells[i].attr;
    if (!(attr & 0x80)) continue;
    uint32_t fg = palette[attr & 15], dark = palette[(attr >> 4) & 7], bright = palette[attr >> 4];
    if (fg == dark || fg == bright || dark == bright) continue;  // this cell cannot tell
    int x0 = int(i % kTextColumns) * cell_w, y0 = int(i / kTextColumns) * cell_h;
    for (int y = y0; y < y0 + cell_h; ++y) {
      for (int x = x0; x < x0 + cell_w; ++x) {
        uint32_t p = frame.pixels[size_t(y) * frame.width + x] & 0xFFFFFF;
        if (p == bright) return false;
        if (p == dark) return true;
      }
    }
  }
  return true;
}

Screen HalfBlockScreen(const pc::vga::Frame& frame, int columns, int rows) {
  Screen s = BlankScreen(columns, rows);
  if (frame.width <= 0 || frame.height <= 0 || columns <= 0 || rows <= 0 ||
      frame.pixels.size() < size_t(frame.width) * frame.height)
    return s;
  // Two pixels a cell make the pixels about square, so 4:3 on the grid is 4:3 on the glass.
  int grid_h_max = rows * 2;
  int grid_w = std::min({columns, grid_h_max * 4 / 3, frame.width});
  int grid_h = std::min({grid_w * 3 / 4, grid_h_max, frame.height});
  grid_w = std::max(1, grid_w);
  grid_h = std::max(1, grid_h);
  std::vector<uint32_t> grid(size_t(grid_w) * grid_h);
  for (int gy = 0; gy < grid_h; ++gy) {
    int y0 = gy * frame.height / grid_h, y1 = std::max(y0 + 1, (gy + 1) * frame.height / grid_h);
    for (int gx = 0; gx < grid_w; ++gx) {
      int x0 = gx * frame.width / grid_w, x1 = std::max(x0 + 1, (gx + 1) * frame.width / grid_w);
      uint64_t r = 0, g = 0, b = 0, n = 0;
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          uint32_t p = frame.pixels[size_t(y) * frame.width + x];
          r += (p >> 16) & 0xFF;
          g += (p >> 8) & 0xFF;
          b += p & 0xFF;
          ++n;
        }
      }
      grid[size_t(gy) * grid_w + gx] = uint32_t((r / n) << 16 | (g / n) << 8 | (b / n));
    }
  }
  int left = (columns - grid_w) / 2;
  for (int cy = 0; cy * 2 < grid_h && cy < rows; ++cy) {
    for (int gx = 0; gx < grid_w; ++gx) {
      Cell& c = s.At(left + gx, cy);
      c.ch = kUpperHalfBlock;
      c.fg = grid[size_t(cy * 2) * grid_w + gx];
      c.bg = cy * 2 + 1 < grid_h ? grid[size_t(cy * 2 + 1) * grid_w + gx] : 0;
    }
  }
  return s;
}

Screen Fit(const Screen& content, int columns, int rows) {
  Screen s = BlankScreen(columns, rows);
  s.text = content.text;
  // A terminal shorter than the screen follows the cursor down rather than hide the line it is on.
  int top = 0;
  if (content.rows > rows && content.cursor_row >= rows)
    top = std::min(content.rows - rows, content.cursor_row - rows + 1);
  for (int y = 0; y < std::min(rows, content.rows - top); ++y)
    for (int x = 0; x < std::min(columns, content.columns); ++x) s.At(x, y) = content.At(x, y + top);
  s.cursor_column = content.cursor_column;
  s.cursor_row = content.cursor_row - top;
  s.cursor_visible =
      content.cursor_visible && content.cursor_column < columns && s.cursor_row >= 0 && s.cursor_row < rows;
  return s;
}

std::string Paint(const Screen& before, const Screen& after) {
  bool full = before.columns != after.columns || before.rows != after.rows;
  std::string body;
  int at_column = -1, at_row = -1;
  bool have_sgr = false;
  Cell sgr;
  for (int y = 0; y < after.rows; ++y) {
    for (int x = 0; x < after.columns; ++x) {
      const Cell& c = after.At(x, y);
      if (!full && before.At(x, y) == c) continue;
      if (at_row != y || at_column != x) AppendMove(body, x, y);
      if (!have_sgr || sgr.fg != c.fg || sgr.bg != c.bg || sgr.blink != c.blink) {
        AppendSgr(body, c);
        sgr = c;
        have_sgr = true;
      }
      AppendUtf8(body, c.ch);
      at_row = y;
      // After the last column the terminal's wrap is pending; where it goes next is not ours to guess.
      at_column = x + 1 < after.columns ? x + 1 : -1;
    }
  }
  bool cursor_same =
      !full && before.cursor_visible == after.cursor_visible &&
      (!after.cursor_visible || (before.cursor_column == after.cursor_column && before.cursor_row == after.cursor_row));
  if (body.empty() && cursor_same) return {};
  // Synchronised update where the terminal knows it, so a large change never shows half drawn.
  std::string out = "\x1b[?2026h\x1b[?25l";
  if (full) out += "\x1b[0m\x1b[H\x1b[2J";
  out += body;
  if (after.cursor_visible) {
    AppendMove(out, after.cursor_column, after.cursor_row);
    out += "\x1b[?25h";
  }
  out += "\x1b[?2026l";
  return out;
}

std::string FinalRows(const Screen& s) {
  int last = -1;
  for (int y = 0; y < s.rows; ++y)
    for (int x = 0; x < s.columns; ++x)
      if (!Blank(s.At(x, y))) last = y;
  if (s.cursor_row >= 0 && s.cursor_row <= s.rows) last = std::max(last, s.cursor_row - 1);
  std::string out;
  for (int y = 0; y <= last; ++y) {
    int end = -1;
    for (int x = 0; x < s.columns; ++x)
      if (!Blank(s.At(x, y))) end = x;
    bool have_sgr = false;
    Cell sgr;
    for (int x = 0; x <= end; ++x) {
      const Cell& c = s.At(x, y);
      if (!have_sgr || sgr.fg != c.fg || sgr.bg != c.bg || sgr.blink != c.blink) {
        // The plain DOS colours become the terminal's own, so ordinary text reads well on any theme.
        if (c.fg == kDosGrey && c.bg == 0 && !c.blink) out += "\x1b[0m";
        else AppendSgr(out, c);
        sgr = c;
        have_sgr = true;
      }
      AppendUtf8(out, c.ch);
    }
    if (have_sgr) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

ColourDepth ColourDepthFor(const char* colorterm, const char* term) {
  std::string ct = colorterm ? colorterm : "", t = term ? term : "";
  if (ct == "truecolor" || ct == "24bit") return ColourDepth::kTrueColour;
  if (t.size() >= 7 && t.compare(t.size() - 7, 7, "-direct") == 0) return ColourDepth::kTrueColour;
  if (t.find("256color") != std::string::npos) return ColourDepth::k256;
  return ColourDepth::k16;
}

void SetColourDepth(ColourDepth d) { depth = d; }

}  // namespace frontends::terminal
