/*
 * Shows the closing texts by reading a bank item into WorkBuffer, unscrambling it there and
 * copying it to text video memory. The scroller then moves the display start over the text until a
 * key, a mouse button or the end of the text stops it, while the exit screen leaves its text
 * standing.
 */
#include "program/shell/end_screens.h"

#include <algorithm>
#include <cstring>

#include "program/bank/bank.h"
#include "program/display/display.h"
#include "pc/runtime/console.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "program/shell/shell.h"
#include "program/services/scroll.h"

namespace {

constexpr uint32_t kTextMemoryBytes = 32768;

void DiscardKeys() {
  while (pc::con::KeyPressed()) pc::con::ReadKey();
}

// INT 33h function 3 returns the buttons held down in BX, one bit each.
bool MouseButtonDown() {
  pc::Regs r;
  r.ax = 0x0003;
  pc::Int(0x33, r);
  return r.bx != 0;
}

// Reads a scrambled bank item into WorkBuffer and returns the bytes that fit in text video memory from `at`.
uint32_t ReadUnscrambled(const bank::BankItem& item, uint32_t at) {
  // The read and unscramble calls take 16-bit counts, hence the cap.
  uint32_t size = std::min<uint32_t>(item.size, 65535);
  SeekBankItem(item.offset, 0, item.size);
  ReadBank(WorkBuffer, uint16_t(size));
  Unscramble(WorkBuffer, uint16_t(size));
  // With at = 4000 no more than 28768 bytes are shown.
  return std::min(size, kTextMemoryBytes - at);
}

}  // namespace

void RunEndScroller() {
  const bank::BankItem& text = IssueTable.EndScrollerText;
  uint8_t* video = pc::Ptr(pc::kTextVideoSeg, 0);
  std::memset(video, 0, 32000);
  // Offset 4000 is the row just below the first screen, so the text rises from the bottom of a
  // blank page.
  uint32_t shown = ReadUnscrambled(text, 4000);
  std::memcpy(video + 4000, pc::Ptr(WorkBuffer), shown);
  DiscardKeys();
  SetPalette(WorkPalette);
  uint16_t scan = 0;
  uint32_t start = 0;
  while (true) {
    SetScroll(scan, uint16_t(start));
    WaitDisplays(160);
    if (scan == 15) {
      scan = 0;
      start += 80;
    } else {
      ++scan;
    }
    // The start counts cells of two bytes. A text of 8000 bytes ends at start 6000, which is 25
    // blank rows and 50 of text.
    if (pc::con::KeyPressed() || MouseButtonDown() || 2 * start >= text.size + 4000) break;
  }
  DiscardKeys();
}

void ShowExitScreen() {
  pc::con::TextAttr = 7;
  SetTextMode();
  const bank::BankItem& text = IssueTable.ExitText;
  if (text.size == 0) return;
  uint32_t shown = ReadUnscrambled(text, 0);
  std::memcpy(pc::Ptr(pc::kTextVideoSeg, 0), pc::Ptr(WorkBuffer), shown);
  // The cursor goes to the row after the text: 3840 bytes fill 24 rows, so it lands on row 25.
  pc::con::GotoXY(1, int(text.size / 160 + 1));
}
