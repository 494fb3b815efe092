// What leaves the card: frames built from the registers and video memory as the CRT controller scans
// them, and the text screen as displayed.
#include <algorithm>
#include <climits>
#include <cstring>

#include "pc/core/memory.h"
#include "pc/chips/vga/vga.h"
#include "pc/chips/vga/vga_state.h"

namespace pc::vga {
namespace detail {

// The count is one more than a 10-bit number: bit 8 comes from overflow bit 1 and bit 9 from
// overflow bit 6. A low byte of 0x8F with overflow bit 1 set gives 0x18F, 399, so 400 lines.
int DisplayedLines() {
  const State& s = S();
  int end = s.crtc[kVDisplayEnd] | ((s.crtc[kOverflow] >> 1) & 1) << 8 | ((s.crtc[kOverflow] >> 6) & 1) << 9;
  return end + 1;
}

// Bit 8 sits in overflow bit 4 and bit 9 in bit 6 of the maximum scan line register. A value at or
// above DisplayedLines() means no split is seen.
int LineCompare() {
  const State& s = S();
  return s.crtc[kLineCompare] | ((s.crtc[kOverflow] >> 4) & 1) << 8 | ((s.crtc[kMaxScanLine] >> 6) & 1) << 9;
}

// Below the line compare the address counter restarts at 0 and the row scan at 0: the split screen.
// Above it the display starts at the start address, the first row shifted up by the preset row scan.
ScanSource SourceOfScanLine(int y) {
  const State& s = S();
  int row_height = CharHeight();
  uint32_t pitch = uint32_t(s.crtc[kOffset]) * 2;
  int split = LineCompare();
  int line;
  uint32_t base;
  if (y >= split) {
    line = y - split;
    base = 0;
  } else {
    line = y;
    base = StartAddress();
  }
  // Halving follows the subtraction of the split, so the lower part starts on a fresh pair of
  // lines, and precedes the preset row scan, which counts character rows' own lines, not doubled
  // ones.
  if (DoubleScan()) line /= 2;
  if (y < split) line += s.crtc[kPresetRowScan] & 0x1F;
  return {base + uint32_t(line / row_height) * pitch, line % row_height};
}

// In the odd/even text mode cell n's character and attribute are the CPU's bytes 2n and 2n+1 of the
// 32 KiB window at B800h.
uint8_t TextChar(uint32_t address) { return Peek8(kTextVideoSeg, uint16_t((address * 2) & 0x7FFF)); }
// The masked offset is even and at most 0x7FFE, so adding 1 cannot leave the 32 KiB window.
uint8_t TextAttr(uint32_t address) { return Peek8(kTextVideoSeg, uint16_t(((address * 2) & 0x7FFF) + 1)); }

namespace {
// The pixel mask applies before the index is tripled. Repeating the top two of six bits at the
// bottom stretches the range fully: 63 becomes 255 and 32 becomes 130. The colours come from
// shown_dac, not from dac.rgb, which the port writes fill.
uint32_t DacColour(uint8_t index) {
  const State& s = S();
  const uint8_t* e = &s.shown_dac[(index & s.dac.pixel_mask) * 3];
  auto eight = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
  return eight(e[0]) << 16 | eight(e[1]) << 8 | eight(e[2]);
}

// A 4-bit colour through the attribute controller's palette and colour select to the DAC.
uint32_t PaletteColour(uint8_t colour) {
  const State& s = S();
  uint8_t v = s.attr[colour & 0x0F];
  uint8_t select = s.attr[0x14];
  // Bit 7 of the mode register decides whether index bits 4 and 5 come from the palette entry or
  // the colour select; bits 6 and 7 come from the select either way. Entry 0x14 with select 0x06
  // gives 0x64 when the bit is set and 0x54 when it is clear.
  uint8_t index = (s.attr[0x10] & 0x80) ? uint8_t((v & 0x0F) | (select & 0x03) << 4) : uint8_t(v & 0x3F);
  index = uint8_t(index | (select & 0x0C) << 4);
  return DacColour(index);
}

bool Blanked() { return (S().attr_index & 0x20) == 0 || (S().seq[1] & 0x20) != 0; }
bool BlinkEnabled() { return (S().attr[0x10] & 0x08) != 0; }
bool CharBlinkOff() { return ((Frames() / 16) & 1) != 0; }
bool CursorBlinkOn() { return ((Frames() / 8) & 1) == 0; }

// Bit 2 of the map number adds 8 KiB to a 16 KiB step: map 5 starts at 0x6000.
uint32_t FontBlock(int map) { return uint32_t((map & 3) * 0x4000 + ((map & 4) ? 0x2000 : 0)); }

// A frame of another shape than out is built whole; otherwise only rows first..last are built again.
bool Reshape(Frame& out, int width, int height, int& first, int& last) {
  bool same = out.width == width && out.height == height && out.pixels.size() == size_t(width) * height;
  out.width = width;
  out.height = height;
  if (!same) {
    out.pixels.assign(size_t(width) * height, 0);
    first = 0;
    last = height - 1;
  }
  // The caller's loop bounds are clamped in place, so INT_MAX is a valid last row and an empty
  // range draws nothing.
  first = std::max(first, 0);
  last = std::min(last, height - 1);
  return same;
}

void RenderText(Frame& out, int first, int last) {
  const State& s = S();
  int cell_width = NineDotCells() ? 9 : 8;
  int cols = Columns();
  Reshape(out, cols * cell_width, DisplayedLines(), first, last);
  uint8_t seq3 = s.seq[3];
  // Each map number has its third bit apart from the other two: bit 5 for map_a, bit 4 for map_b.
  // A value of 0x24 gives maps 4 and 1.
  uint32_t map_a = FontBlock((seq3 & 3) | ((seq3 >> 3) & 4));
  uint32_t map_b = FontBlock(((seq3 >> 2) & 3) | ((seq3 >> 2) & 4));
  bool line_graphics = (s.attr[0x10] & 0x04) != 0;
  uint8_t cursor_start = s.crtc[kCursorStart] & 0x1F, cursor_end = s.crtc[kCursorEnd] & 0x1F;
  bool cursor_on = (s.crtc[kCursorStart] & 0x20) == 0 && CursorBlinkOn();
  uint32_t cursor_at = CursorLocation();
  bool blink_off = BlinkEnabled() && CharBlinkOff();
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = PaletteColour(uint8_t(i));
  bool blink = BlinkEnabled();
  for (int y = first; y <= last; ++y) {
    ScanSource src = SourceOfScanLine(y);
    uint32_t* line = &out.pixels[size_t(y) * out.width];
    for (int c = 0; c < cols; ++c) {
      uint32_t address = (src.row_address + uint32_t(c)) & 0xFFFF;
      uint8_t ch = TextChar(address), attr = TextAttr(address);
      uint8_t fg = attr & 0x0F, bg = attr >> 4;
      // With blinking on, attribute bit 7 no longer brightens the background: 0x9E is colour 14 on
      // 1, and in the off phase the glyph is drawn in 1.
      if (blink) bg &= 7;
      uint8_t shown_fg = (blink && (attr & 0x80) && blink_off) ? bg : fg;
      uint32_t block = (attr & 0x08) ? map_a : map_b;
      // Glyphs are 32 bytes apart in plane 2 whatever the character height.
      uint8_t bits = s.planes[2][(block + ch * 32u + uint32_t(src.row_scan & 31)) & 0xFFFF];
      // Codes 0xC0 to 0xDF repeat their eighth dot in the ninth so that horizontal lines join
      // between cells.
      bool ninth = cell_width == 9 && line_graphics && ch >= 0xC0 && ch <= 0xDF && (bits & 1);
      bool cursor = cursor_on && address == cursor_at && src.row_scan >= cursor_start && src.row_scan <= cursor_end;
      uint32_t* px = line + c * cell_width;
      if (cursor) {
        std::fill(px, px + cell_width, colours[fg]);
        continue;
      }
      uint32_t on = colours[shown_fg], off = colours[bg];
      for (int x = 0; x < 8; ++x) px[x] = (bits & (0x80 >> x)) ? on : off;
      if (cell_width == 9) px[8] = ninth ? on : off;
    }
  }
}

void RenderGraphics(Frame& out, int first, int last) {
  const State& s = S();
  // One output row stands for a whole group of scan lines: 400 lines at a height of 2 make 200
  // rows. SourceOfScanLine still counts in scan lines, hence the multiplication below.
  int row_height = CharHeight() * (DoubleScan() ? 2 : 1);
  Reshape(out, Columns() * 4, DisplayedLines() / row_height, first, last);
  // CRTC addresses count doublewords, bytes or words, the doubleword bit taking precedence. An
  // offset register of 40 gives a pitch of 80, which is 320 bytes in doublewords.
  uint32_t unit = (s.crtc[kUnderline] & 0x40) ? 4 : (s.crtc[kModeControl] & 0x40) ? 1 : 2;
  const uint8_t* window = Ptr(kGraphicsVideoSeg, 0);
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = DacColour(uint8_t(i));
  bool chained = Chain4();
  for (int y = first; y <= last; ++y) {
    ScanSource src = SourceOfScanLine(y * row_height);
    uint32_t* line = &out.pixels[size_t(y) * out.width];
    uint32_t base = src.row_address * unit;
    for (int x = 0; x < out.width; ++x) {
      // Unchained, four neighbouring pixels share an offset, one per plane: x = 6 is plane 2 at
      // base + 1.
      uint8_t pixel =
          chained ? window[(base + uint32_t(x)) & 0xFFFF] : s.planes[x & 3][(base + uint32_t(x) / 4) & 0xFFFF];
      line[x] = colours[pixel];
    }
  }
}

// Mode 101h: 480 lines of 640 bytes from the start of the frame buffer.
void RenderVesa(Frame& out, int first, int last) {
  const State& s = S();
  constexpr int kWidth = 640, kHeight = 480;
  Reshape(out, kWidth, kHeight, first, last);
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = DacColour(uint8_t(i));
  // This reads the frame buffer, not the window, so the FoldWindow call in RenderLines must come
  // first.
  for (size_t i = size_t(first) * kWidth; i < size_t(last + 1) * kWidth; ++i) out.pixels[i] = colours[s.vesa_memory[i]];
}

bool IsText() { return !GraphicsMode(); }
constexpr int kTextRows = 25, kTextColumns = 80;

uint32_t RowAddressOfScreenRow(int row) {
  int height = CharHeight() * (DoubleScan() ? 2 : 1);
  // Sampling the middle of the row picks the text row that fills most of it under a preset row
  // scan: at height 16, a preset of 4 keeps row 0, while 10 moves on to row 1.
  return SourceOfScanLine(row * height + height / 2).row_address;
}
}  // namespace
}  // namespace detail

using namespace detail;

DisplayMode CurrentMode() {
  switch (WindowLayout()) {
    case Layout::kText: return DisplayMode::kText;
    case Layout::kBanked: return DisplayMode::kVesa;
    case Layout::kChained: return DisplayMode::kMode13h;
    case Layout::kPlanar: break;
  }
  return DisplayMode::kModeX;
}

void Render(Frame& out) { RenderLines(out, 0, INT_MAX); }

void RenderLines(Frame& out, int first, int last) {
  // What the CPU wrote into the window since the last register change reaches the memory first.
  FoldWindow();
  if (IsText()) {
    RenderText(out, first, last);
  } else if (S().laid == Layout::kBanked) {
    RenderVesa(out, first, last);
  } else {
    RenderGraphics(out, first, last);
  }
  // Blanking covers the whole frame, even outside first..last. The overscan value indexes the DAC
  // directly, without the palette.
  if (Blanked()) std::fill(out.pixels.begin(), out.pixels.end(), DacColour(S().attr[0x11]));
}

std::vector<std::string> DisplayedText() {
  std::vector<std::string> rows;
  if (!IsText()) return rows;
  for (int r = 0; r < kTextRows; ++r) {
    uint32_t base = RowAddressOfScreenRow(r);
    std::string text(kTextColumns, ' ');
    for (int c = 0; c < kTextColumns; ++c) text[c] = char(TextChar((base + uint32_t(c)) & 0xFFFF));
    rows.push_back(std::move(text));
  }
  return rows;
}

std::vector<TextCell> DisplayedCells() {
  std::vector<TextCell> cells;
  if (!IsText()) return cells;
  cells.reserve(kTextRows * kTextColumns);
  for (int r = 0; r < kTextRows; ++r) {
    uint32_t base = RowAddressOfScreenRow(r);
    for (int c = 0; c < kTextColumns; ++c) {
      uint32_t address = (base + uint32_t(c)) & 0xFFFF;
      cells.push_back({TextChar(address), TextAttr(address)});
    }
  }
  return cells;
}

TextCursor DisplayedCursor() {
  TextCursor cursor;
  const State& s = S();
  if (!IsText() || (s.crtc[kCursorStart] & 0x20) || !CursorBlinkOn()) return cursor;
  // A start below the end line never matches in RenderText either, so no cursor is reported.
  if ((s.crtc[kCursorStart] & 0x1F) > (s.crtc[kCursorEnd] & 0x1F)) return cursor;
  uint32_t at = CursorLocation();
  for (int r = 0; r < kTextRows; ++r) {
    uint32_t base = RowAddressOfScreenRow(r);
    // The difference wraps at 64 KiB: a cursor before the row becomes a large number and fails the
    // test, while base 0xFFF0 and cursor 0x0010 give column 32.
    uint32_t col = (at - base) & 0xFFFF;
    if (col < uint32_t(kTextColumns)) return {true, int(col), r};
  }
  return cursor;
}

uint32_t TextColour(int index) { return PaletteColour(uint8_t(index & 0x0F)); }

uint64_t FrameCount() { return Frames(); }

}  // namespace pc::vga
