// The video BIOS, INT 10h: modes 3 and 13h, the cursor, character output in text and in mode 13h (with
// the ROM 8x8 font), palette and font services, the display combination; AH=4Fh is the VESA extension's.
#include <cstring>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/core/ports.h"
#include "pc/chips/vga/vga_state.h"

namespace pc::vga::detail {
namespace {

// The BIOS data area fields the video BIOS keeps (offsets in segment 0040h).
enum Bda : uint16_t {
  kBdaEquipment = 0x10,    // word, bits 4-5: initial video mode
  kBdaMode = 0x49,         // byte
  kBdaColumns = 0x4A,      // word
  kBdaPageSize = 0x4C,     // word, bytes
  kBdaPageStart = 0x4E,    // word, byte offset in video memory
  kBdaCursorPos = 0x50,    // 8 words: column in the low byte, row in the high byte
  kBdaCursorShape = 0x60,  // word: end line in the low byte, start line in the high byte
  kBdaActivePage = 0x62,   // byte
  kBdaCrtcPort = 0x63,     // word
  kBdaModeControl = 0x65,  // byte: the CGA mode register's value
  kBdaPaletteReg = 0x66,   // byte
  kBdaRowsMinus1 = 0x84,   // byte
  kBdaCharHeight = 0x85,   // word
  kBdaEgaInfo = 0x87,      // byte: bit 7 memory kept at the last mode set, bits 5-6 memory (256 KiB)
  kBdaEgaSwitches = 0x88,  // byte
  kBdaVgaFlags = 0x89,     // byte: bit 4 400 lines, bit 0 VGA active
};

constexpr uint8_t kGlyphWidth = 8, kGlyphHeight = 8;
constexpr int kGfxColumns = 40, kGfxRows = 25, kGfxWidth = 320;

uint8_t Bda8(uint16_t off) { return Peek8(kBiosDataSeg, off); }
uint16_t Bda16(uint16_t off) { return Peek16(kBiosDataSeg, off); }
void SetBda8(uint16_t off, uint8_t v) { Poke8(kBiosDataSeg, off, v); }
void SetBda16(uint16_t off, uint16_t v) { Poke16(kBiosDataSeg, off, v); }

bool InGraphics() { return Bda8(kBdaMode) == 0x13; }
int BiosColumns() { return Bda16(kBdaColumns) ? Bda16(kBdaColumns) : 80; }
int BiosRows() { return Bda8(kBdaRowsMinus1) + 1; }

struct Cursor {
  int col, row;
};
Cursor GetCursor(int page) {
  uint16_t pos = Bda16(uint16_t(kBdaCursorPos + (page & 7) * 2));
  return {pos & 0xFF, pos >> 8};
}

void UpdateHardwareCursor() {
  int page = Bda8(kBdaActivePage);
  Cursor c = GetCursor(page);
  uint16_t location = uint16_t(Bda16(kBdaPageStart) / 2 + c.row * BiosColumns() + c.col);
  State& s = S();
  s.crtc[kCursorHigh] = uint8_t(location >> 8);
  s.crtc[kCursorLow] = uint8_t(location);
}

void SetCursor(int page, Cursor c) {
  SetBda16(uint16_t(kBdaCursorPos + (page & 7) * 2), uint16_t((c.row & 0xFF) << 8 | (c.col & 0xFF)));
  if ((page & 7) == Bda8(kBdaActivePage) && !InGraphics()) UpdateHardwareCursor();
}

// Text cells of a page, as byte offsets in B800h.
uint16_t CellOffset(int page, int row, int col) {
  return uint16_t((page & 7) * Bda16(kBdaPageSize) + (row * BiosColumns() + col) * 2);
}

// Mode 13h character cells, drawn from the ROM font as the BIOS does: glyph bits in the colour,
// the rest of the cell in colour 0.
const uint8_t* RomGlyph8x8(uint8_t ch) { return Ptr(kRomSeg, uint16_t(kRomFont8x8Off + ch * 8)); }

void DrawGlyph(int col, int row, uint8_t ch, uint8_t colour) {
  if (col < 0 || col >= kGfxColumns || row < 0 || row >= kGfxRows) return;
  const uint8_t* glyph = RomGlyph8x8(ch);
  for (int y = 0; y < kGlyphHeight; ++y) {
    uint8_t* line = Ptr(kGraphicsVideoSeg, uint16_t((row * kGlyphHeight + y) * kGfxWidth + col * kGlyphWidth));
    for (int x = 0; x < kGlyphWidth; ++x) line[x] = (glyph[y] & (0x80 >> x)) ? colour : 0;
  }
}

uint8_t ReadGlyph(int col, int row) {
  uint8_t pattern[kGlyphHeight];
  for (int y = 0; y < kGlyphHeight; ++y) {
    const uint8_t* line = Ptr(kGraphicsVideoSeg, uint16_t((row * kGlyphHeight + y) * kGfxWidth + col * kGlyphWidth));
    pattern[y] = 0;
    for (int x = 0; x < kGlyphWidth; ++x) {
      if (line[x]) pattern[y] |= uint8_t(0x80 >> x);
    }
  }
  for (int ch = 0; ch < 256; ++ch) {
    if (std::memcmp(RomGlyph8x8(uint8_t(ch)), pattern, kGlyphHeight) == 0) return uint8_t(ch);
  }
  return 0;
}

// Scrolls the window (top, left)..(bottom, right) by `lines` (0 clears it), filling with `fill`: an
// attribute in text mode, a colour in mode 13h.
void ScrollWindow(bool up, int lines, int top, int left, int bottom, int right, uint8_t fill) {
  int rows = InGraphics() ? kGfxRows : BiosRows();
  int cols = InGraphics() ? kGfxColumns : BiosColumns();
  if (right >= cols) right = cols - 1;
  if (bottom >= rows) bottom = rows - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  int page = Bda8(kBdaActivePage);
  auto copy_row = [&](int to, int from) {
    if (InGraphics()) {
      for (int y = 0; y < kGlyphHeight; ++y) {
        std::memmove(Ptr(kGraphicsVideoSeg, uint16_t((to * 8 + y) * kGfxWidth + left * 8)),
                     Ptr(kGraphicsVideoSeg, uint16_t((from * 8 + y) * kGfxWidth + left * 8)),
                     size_t(right - left + 1) * 8);
      }
    } else {
      std::memmove(Ptr(kTextVideoSeg, CellOffset(page, to, left)), Ptr(kTextVideoSeg, CellOffset(page, from, left)),
                   size_t(right - left + 1) * 2);
    }
  };
  auto clear_row = [&](int row) {
    if (InGraphics()) {
      for (int y = 0; y < kGlyphHeight; ++y) {
        std::memset(Ptr(kGraphicsVideoSeg, uint16_t((row * 8 + y) * kGfxWidth + left * 8)), fill,
                    size_t(right - left + 1) * 8);
      }
    } else {
      for (int c = left; c <= right; ++c) Poke16(kTextVideoSeg, CellOffset(page, row, c), uint16_t(fill << 8 | ' '));
    }
  };
  if (up) {
    for (int r = top; r + lines <= bottom; ++r) copy_row(r, r + lines);
    for (int r = bottom - lines + 1; r <= bottom; ++r) clear_row(r);
  } else {
    for (int r = bottom; r - lines >= top; --r) copy_row(r, r - lines);
    for (int r = top; r < top + lines; ++r) clear_row(r);
  }
}

void WriteCharacters(uint8_t ch, uint8_t attr, int page, int count, bool with_attr) {
  Cursor c = GetCursor(page);
  if (InGraphics()) {
    int cell = c.row * kGfxColumns + c.col;
    for (int i = 0; i < count && cell + i < kGfxColumns * kGfxRows; ++i) {
      DrawGlyph((cell + i) % kGfxColumns, (cell + i) / kGfxColumns, ch, attr);
    }
    return;
  }
  int cells = BiosColumns() * BiosRows();
  int cell = c.row * BiosColumns() + c.col;
  for (int i = 0; i < count && cell + i < cells; ++i) {
    uint16_t off = CellOffset(page, 0, cell + i);
    Poke8(kTextVideoSeg, off, ch);
    if (with_attr) Poke8(kTextVideoSeg, uint16_t(off + 1), attr);
  }
}

void Teletype(uint8_t ch, uint8_t colour) {
  int page = Bda8(kBdaActivePage);
  Cursor c = GetCursor(page);
  int cols = InGraphics() ? kGfxColumns : BiosColumns();
  int rows = InGraphics() ? kGfxRows : BiosRows();
  switch (ch) {
    case 0x07:  // the bell: there is no speaker to ring
      return;
    case 0x08:
      if (c.col > 0) --c.col;
      break;
    case 0x0D: c.col = 0; break;
    case 0x0A: ++c.row; break;
    default:
      if (InGraphics()) {
        DrawGlyph(c.col, c.row, ch, colour);
      } else {
        Poke8(kTextVideoSeg, CellOffset(page, c.row, c.col), ch);
      }
      if (++c.col >= cols) {
        c.col = 0;
        ++c.row;
      }
  }
  if (c.row >= rows) {
    // The new bottom line takes the attribute of the cell the cursor is on.
    uint8_t fill = InGraphics() ? 0 : Peek8(kTextVideoSeg, uint16_t(CellOffset(page, rows - 1, c.col) + 1));
    ScrollWindow(true, 1, 0, 0, rows - 1, cols - 1, fill);
    c.row = rows - 1;
  }
  SetCursor(page, c);
}

void SetCursorShape(uint16_t cx) {
  SetBda16(kBdaCursorShape, cx);
  uint8_t start = (cx >> 8) & 0x3F, end = cx & 0x1F;
  // CGA-style shapes for an 8-line cell are scaled to the 16-line cell, as the BIOS's emulation does.
  bool emulate = !InGraphics() && (Bda8(kBdaEgaInfo) & 1) == 0 && CharHeight() == 16;
  if (emulate && (start & 0x1F) <= 7 && end <= 7) {
    if ((start & 0x1F) >= 4) start = uint8_t(start + 7);
    end = uint8_t(end + 7);
  }
  S().crtc[kCursorStart] = start;
  S().crtc[kCursorEnd] = end;
}

// After a font of another height: rows, page size, displayed lines and the cell's cursor follow.
void AdjustToCharHeight(int height) {
  State& s = S();
  int old_height = CharHeight();
  int lines = DisplayedLines();
  int rows = lines / height;
  if (rows < 1) return;
  s.crtc[kMaxScanLine] = uint8_t((s.crtc[kMaxScanLine] & 0xE0) | (height - 1));
  int end = rows * height - 1;
  s.crtc[kVDisplayEnd] = uint8_t(end);
  s.crtc[kOverflow] = uint8_t((s.crtc[kOverflow] & ~0x42) | ((end >> 8) & 1) << 1 | ((end >> 9) & 1) << 6);
  SetBda8(kBdaRowsMinus1, uint8_t(rows - 1));
  SetBda16(kBdaCharHeight, uint16_t(height));
  SetBda16(kBdaPageSize, uint16_t((rows * BiosColumns() * 2 + 0xFF) & ~0xFF));
  if (height != old_height) {
    s.crtc[kCursorStart] = uint8_t(height > 3 ? height - 3 : 0);
    s.crtc[kCursorEnd] = uint8_t(height > 2 ? height - 2 : height - 1);
  }
}

void FontService(Regs& r) {
  switch (r.al) {
    case 0x00:
    case 0x10:
      LoadFont(Ptr(r.es, r.bp), r.dx, r.cx, r.bh, r.bl & 7);
      if (r.al == 0x10 && r.bh >= 1 && r.bh <= 32) AdjustToCharHeight(r.bh);
      break;
    case 0x04:
    case 0x14:
      LoadFont(Ptr(kRomSeg, kRomFont8x16Off), 0, 256, 16, r.bl & 7);
      if (r.al == 0x14) AdjustToCharHeight(16);
      break;
    case 0x30: {
      FarPtr table{0, 0};
      switch (r.bh) {
        case 0x01:  // the graphics character table: the ROM 8x8 font
        case 0x03: table = {kRomFont8x8Off, kRomSeg}; break;
        case 0x04: table = {uint16_t(kRomFont8x8Off + 128 * 8), kRomSeg}; break;
        case 0x06: table = {kRomFont8x16Off, kRomSeg}; break;
        default: break;
      }
      r.es = table.seg;
      r.bp = table.off;
      r.cx = Bda16(kBdaCharHeight);
      r.dl = Bda8(kBdaRowsMinus1);
      break;
    }
    default: break;
  }
}

void PaletteService(Regs& r) {
  State& s = S();
  switch (r.al) {
    case 0x00:
      if (r.bl < 16) s.attr[r.bl] = r.bh & 0x3F;
      break;
    case 0x01: s.attr[0x11] = r.bh; break;
    case 0x02: {
      const uint8_t* table = Ptr(r.es, r.dx);
      for (int i = 0; i < 16; ++i) s.attr[i] = table[i] & 0x3F;
      s.attr[0x11] = table[16];
      break;
    }
    case 0x03: s.attr[0x10] = uint8_t(r.bl ? (s.attr[0x10] | 0x08) : (s.attr[0x10] & ~0x08)); break;
    case 0x07:
      if (r.bl < kAttrCount) r.bh = s.attr[r.bl];
      break;
    case 0x10:
      Out8(0x3C8, r.bl);
      Out8(0x3C9, r.dh);
      Out8(0x3C9, r.ch);
      Out8(0x3C9, r.cl);
      break;
    case 0x12: {
      Out8(0x3C8, r.bl);
      const uint8_t* rgb = Ptr(r.es, r.dx);
      for (int i = 0; i < r.cx * 3; ++i) Out8(0x3C9, rgb[i]);
      break;
    }
    case 0x15:
      Out8(0x3C7, r.bl);
      r.dh = In8(0x3C9);
      r.ch = In8(0x3C9);
      r.cl = In8(0x3C9);
      break;
    case 0x17: {
      Out8(0x3C7, r.bl);
      uint8_t* rgb = Ptr(r.es, r.dx);
      for (int i = 0; i < r.cx * 3; ++i) rgb[i] = In8(0x3C9);
      break;
    }
    default: break;
  }
}

void VideoInterrupt(Regs& r) {
  switch (r.ah) {
    case 0x00: BiosSetMode(r.al); break;
    case 0x01: SetCursorShape(r.cx); break;
    case 0x02: SetCursor(r.bh, {r.dl, r.dh}); break;
    case 0x03: {
      Cursor c = GetCursor(r.bh);
      r.dh = uint8_t(c.row);
      r.dl = uint8_t(c.col);
      r.cx = Bda16(kBdaCursorShape);
      break;
    }
    case 0x05:
      if (!InGraphics() && r.al < 8) {
        SetBda8(kBdaActivePage, r.al);
        uint16_t start = uint16_t(r.al * Bda16(kBdaPageSize));
        SetBda16(kBdaPageStart, start);
        S().crtc[kStartHigh] = uint8_t((start / 2) >> 8);
        S().crtc[kStartLow] = uint8_t(start / 2);
        UpdateHardwareCursor();
      }
      break;
    case 0x06:
    case 0x07: ScrollWindow(r.ah == 0x06, r.al, r.ch, r.cl, r.dh, r.dl, r.bh); break;
    case 0x08: {
      Cursor c = GetCursor(r.bh);
      if (InGraphics()) {
        r.al = ReadGlyph(c.col, c.row);
        r.ah = 0;
      } else {
        uint16_t off = CellOffset(r.bh, c.row, c.col);
        r.al = Peek8(kTextVideoSeg, off);
        r.ah = Peek8(kTextVideoSeg, uint16_t(off + 1));
      }
      break;
    }
    case 0x09:
    case 0x0A: WriteCharacters(r.al, r.bl, r.bh, r.cx, r.ah == 0x09); break;
    case 0x0E: Teletype(r.al, r.bl); break;
    case 0x0F:
      r.al = uint8_t(Bda8(kBdaMode) | (Bda8(kBdaEgaInfo) & 0x80));
      r.ah = uint8_t(BiosColumns());
      r.bh = Bda8(kBdaActivePage);
      break;
    case 0x10: PaletteService(r); break;
    case 0x11: FontService(r); break;
    case 0x12:
      if (r.bl == 0x10) {  // EGA information: colour or mono, 256 KiB, the switch setting
        r.bh = MonoAdapter() ? 1 : 0;
        r.bl = 3;
        r.ch = 0;
        r.cl = 0x09;
      }
      break;
    case 0x4F: VesaService(r); break;
    case 0x1A:
      // An EGA's BIOS has no display combination function and leaves AL as it was.
      if (Config().video != Adapter::kEga && (r.al == 0x00 || r.al == 0x01)) {
        if (r.al == 0x00) {
          r.bl = MonoAdapter() ? 0x07 : 0x08;
          r.bh = 0x00;
        }
        r.al = 0x1A;
      }
      break;
    default: break;
  }
}
}  // namespace

void BiosSetMode(uint8_t al) {
  uint8_t mode = al & 0x7F;
  bool clear = (al & 0x80) == 0;
  if (!SetMode(mode, clear)) return;
  bool text = mode == 0x03;
  SetBda8(kBdaMode, mode);
  SetBda16(kBdaColumns, text ? 80 : kGfxColumns);
  SetBda16(kBdaPageSize, text ? 0x1000 : 0xFA00);
  SetBda16(kBdaPageStart, 0);
  for (int page = 0; page < 8; ++page) SetBda16(uint16_t(kBdaCursorPos + page * 2), 0);
  SetBda16(kBdaCursorShape, 0x0607);
  SetBda8(kBdaActivePage, 0);
  SetBda16(kBdaCrtcPort, MonoAdapter() ? 0x3B4 : 0x3D4);
  SetBda8(kBdaModeControl, text ? 0x29 : 0x09);
  SetBda8(kBdaPaletteReg, text ? 0x30 : 0x3F);
  SetBda8(kBdaRowsMinus1, 24);
  SetBda16(kBdaCharHeight, text ? 16 : 8);
  SetBda8(kBdaEgaInfo, uint8_t(0x60 | (clear ? 0 : 0x80)));
  SetBda8(kBdaEgaSwitches, 0x09);
  SetBda8(kBdaVgaFlags, 0x11);
}

void InstallVideoBios() {
  // The equipment word's initial video mode: 80x25 colour, or monochrome.
  uint16_t equipment = Bda16(kBdaEquipment);
  SetBda16(kBdaEquipment, uint16_t((equipment & ~0x30) | (MonoAdapter() ? 0x30 : 0x20)));
  if (Config().vesa) WriteVesaRom();
  SetVector(0x10, VideoInterrupt);
}

}  // namespace pc::vga::detail
