// The console writer. In text mode characters go straight into video memory, which is fast and works in
// every row of the 32 KiB text memory; the BIOS is asked only to move the hardware cursor. In mode 13h the
// BIOS draws each character with its 8x8 font in the text attribute's colour.
#include "pc/runtime/console.h"

#include <algorithm>

#include "pc/core/clock.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"

namespace pc::con {

uint8_t TextAttr = 7;
bool CheckBreak = true;

namespace {
constexpr int kColumns = 80;
constexpr int kGraphicsColumns = 40, kGraphicsRows = 25;
constexpr uint16_t kBdaVideoMode = 0x49;
constexpr uint16_t kBdaCursorPage0 = 0x50;
constexpr uint8_t kMode13h = 0x13;

// Window corners and cursor, 0-based absolute cells.
struct ConsoleState {
  int left = 0, top = 0, right = kColumns - 1, bottom = 24;
  int x = 0, y = 0;
  uint16_t bios_cursor = 0;  // the BIOS cursor word as we last left it
  int pending_scan = -1;     // second half of an extended key
} state;

bool Graphics() { return Peek8(kBiosDataSeg, kBdaVideoMode) == kMode13h; }

// Someone else moved the cursor through the BIOS (a mode set, DOS output): take it over from there.
void AdoptBiosCursor() {
  uint16_t bios = Peek16(kBiosDataSeg, kBdaCursorPage0);
  if (bios == state.bios_cursor) return;
  state.bios_cursor = bios;
  int col = bios & 0xFF, row = bios >> 8;
  if (col >= kColumns || row >= kMaxRows) return;
  state.x = col;
  state.y = row;
}

void MoveHardwareCursor() {
  Regs r;
  r.ah = 0x02;
  r.bh = 0;
  r.dh = uint8_t(state.y);
  r.dl = uint8_t(state.x);
  Int(0x10, r);
  state.bios_cursor = Peek16(kBiosDataSeg, kBdaCursorPage0);
}

uint8_t* Cell(int x, int y) { return Ptr(kTextVideoSeg, uint16_t((y * kColumns + x) * 2)); }

void FillText(int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      uint8_t* cell = Cell(x, y);
      cell[0] = ' ';
      cell[1] = TextAttr;
    }
}

void ScrollWindowUp() {
  if (Graphics()) {
    Regs r;
    r.ax = 0x0601;
    r.bh = 0;
    r.ch = uint8_t(std::min(state.top, kGraphicsRows - 1));
    r.cl = uint8_t(std::min(state.left, kGraphicsColumns - 1));
    r.dh = uint8_t(std::min(state.bottom, kGraphicsRows - 1));
    r.dl = uint8_t(std::min(state.right, kGraphicsColumns - 1));
    Int(0x10, r);
    return;
  }
  int width_bytes = (state.right - state.left + 1) * 2;
  for (int y = state.top; y < state.bottom; ++y)
    std::memmove(Cell(state.left, y), Cell(state.left, y + 1), width_bytes);
  FillText(state.left, state.bottom, state.right, state.bottom);
}

void LineFeed() {
  if (state.y < state.bottom) ++state.y;
  else ScrollWindowUp();
}

void PutChar(uint8_t ch) {
  if (Graphics()) {
    MoveHardwareCursor();
    Regs r;
    r.ah = 0x09;
    r.al = ch;
    r.bh = 0;
    r.bl = TextAttr;
    r.cx = 1;
    Int(0x10, r);
  } else {
    uint8_t* cell = Cell(state.x, state.y);
    cell[0] = ch;
    cell[1] = TextAttr;
  }
  if (state.x < state.right) {
    ++state.x;
  } else {
    state.x = state.left;
    LineFeed();
  }
}
}  // namespace

void Init() {
  TextAttr = 7;
  CheckBreak = true;
  state = ConsoleState{};
  state.bios_cursor = uint16_t(~Peek16(kBiosDataSeg, kBdaCursorPage0));  // forces taking the BIOS cursor
  AdoptBiosCursor();
}

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kColumns || y2 > kMaxRows || x1 > x2 || y1 > y2) return;
  state.left = x1 - 1;
  state.top = y1 - 1;
  state.right = x2 - 1;
  state.bottom = y2 - 1;
  GotoXY(1, 1);
}

void GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > state.right - state.left + 1 || y > state.bottom - state.top + 1) return;
  state.x = state.left + x - 1;
  state.y = state.top + y - 1;
  MoveHardwareCursor();
}

int WhereX() {
  AdoptBiosCursor();
  return state.x - state.left + 1;
}
int WhereY() {
  AdoptBiosCursor();
  return state.y - state.top + 1;
}

void ClrScr() {
  if (Graphics()) {
    Regs r;
    r.ax = 0x0600;
    r.bh = 0;
    r.ch = uint8_t(std::min(state.top, kGraphicsRows - 1));
    r.cl = uint8_t(std::min(state.left, kGraphicsColumns - 1));
    r.dh = uint8_t(std::min(state.bottom, kGraphicsRows - 1));
    r.dl = uint8_t(std::min(state.right, kGraphicsColumns - 1));
    Int(0x10, r);
  } else {
    FillText(state.left, state.top, state.right, state.bottom);
  }
  state.x = state.left;
  state.y = state.top;
  MoveHardwareCursor();
}

void ClrEol() {
  AdoptBiosCursor();
  if (Graphics()) {
    int from = state.x;
    for (int x = from; x <= state.right && x < kGraphicsColumns; ++x) {
      state.x = x;
      MoveHardwareCursor();
      Regs r;
      r.ax = 0x0920;
      r.bl = TextAttr;
      r.cx = 1;
      Int(0x10, r);
    }
    state.x = from;
    MoveHardwareCursor();
    return;
  }
  FillText(state.x, state.y, state.right, state.y);
}

void Write(std::string_view text) {
  AdoptBiosCursor();
  // A cursor left outside the window (the window was moved under it) starts at the window's corner.
  if (state.x < state.left || state.x > state.right || state.y < state.top || state.y > state.bottom) {
    state.x = state.left;
    state.y = state.top;
  }
  for (char c : text) {
    uint8_t ch = uint8_t(c);
    switch (ch) {
      case 7: break;  // the bell: there is no speaker
      case 8:
        if (state.x > state.left) --state.x;
        break;
      case 10: LineFeed(); break;
      case 13: state.x = state.left; break;
      default: PutChar(ch); break;
    }
  }
  MoveHardwareCursor();
}

void WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

uint8_t ReadKey() {
  if (state.pending_scan >= 0) {
    uint8_t scan = uint8_t(state.pending_scan);
    state.pending_scan = -1;
    return scan;
  }
  Regs r;
  r.ah = 0x00;
  Int(0x16, r);
  // Ctrl+Break leaves an empty key behind; it reads as Ctrl+C, whatever CheckBreak says, and never stops us.
  if (r.ax == 0) return 3;
  if (r.al == 0) state.pending_scan = r.ah;
  return r.al;
}

// INT 16h function 1 through the runtime's wrapper: a few hundred processor cycles on the 386 modelled.
constexpr Ticks kKeyCheckTicks = TicksFromUs(12);

bool KeyPressed() {
  if (state.pending_scan >= 0) return true;
  // Asked again straight after it said no: the caller polls for a key, and only an interrupt brings one.
  static Ticks last_no = ~Ticks(0);
  if (Now() == last_no) Spin();
  PassTime(kKeyCheckTicks);
  Regs r;
  r.ah = 0x01;
  Int(0x16, r);
  last_no = r.zf ? Now() : ~Ticks(0);
  return !r.zf;
}

}  // namespace pc::con
