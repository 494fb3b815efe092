// The viewer's window of 200 article rows in text video memory, and the box helpers around it.
#include <cstring>

#include "program/bank/bank.h"
#include "program/display/display.h"
#include "pc/runtime/runtime.h"
#include "program/services/scroll.h"
#include "program/viewer/viewer.h"

namespace {

// Slides a window of 200 article rows through video memory in steps of 100, and offers the cell
// and screen helpers for the boxes. MoveWindow serves both ScrollTo and LoadWindow and leaves the
// top row within the first 100 rows of the window, so a screen of 25 rows fits inside it. The
// first half starts after the status line and the second follows directly. A block from SaveScreen
// goes to RestoreScreen just once, since that frees it.
pc::FarPtr BufferAt(pc::FarPtr buffer, uint16_t offset) { return {uint16_t(buffer.off + offset), buffer.seg}; }

void LoadFirstHalf(pc::FarPtr buffer, int32_t window_row) {
  ShowStagedRows(buffer, uint32_t(window_row) * kRowBytes, VideoAt(kWindowFirstHalfAt), kHalfWindowBytes);
}

void LoadSecondHalf(pc::FarPtr buffer, int32_t window_row) {
  ShowStagedRows(BufferAt(buffer, kHalfWindowBytes), uint32_t(window_row + kHalfWindowRows) * kRowBytes,
                 VideoAt(kWindowSecondHalfAt), kHalfWindowBytes);
}

// Counted in cells, with one row added for the status line: position 12000 and window 100 give
// 4080, which is byte 8160.
uint16_t StartAddress(int32_t pos, int32_t window_row) { return uint16_t(pos - window_row * 80 + 80); }

// Both ScrollTo and LoadWindow; with `scroll` false the CRT controller and the palette stay untouched.
void MoveWindow(pc::FarPtr buffer, uint16_t scan, int32_t pos, int32_t& window_row, bool scroll) {
  int32_t row = pos / 80;
  bool jump = false;
  if (row < window_row) {
    // A move of more than one step, such as from window 300 to row 50, keeps neither half, so the
    // screen stays black until both are loaded.
    if (window_row - kHalfWindowRows > row) {
      do window_row -= kHalfWindowRows;
      while (window_row > row);
      if (scroll) {
        BlackOut();
        jump = true;
      }
    } else {
      window_row -= kHalfWindowRows;
    }
    // The half that is off screen is filled first. Going from window 100 to row 99, rows 100 to
    // 199 load into the second half, the display moves there, and only then is the first half
    // overwritten. Moving down works the other way round.
    LoadSecondHalf(buffer, window_row);
    if (scroll) {
      SetScroll(scan, StartAddress(pos, window_row));
      WaitRetrace();
    }
    LoadFirstHalf(buffer, window_row);
  }
  if (window_row + kHalfWindowRows <= row) {
    if (window_row + 2 * kHalfWindowRows <= row) {
      while (window_row + kHalfWindowRows <= row) window_row += kHalfWindowRows;
      if (scroll) {
        BlackOut();
        jump = true;
      }
    } else {
      window_row += kHalfWindowRows;
    }
    LoadFirstHalf(buffer, window_row);
    if (scroll) {
      SetScroll(scan, StartAddress(pos, window_row));
      WaitRetrace();
    }
    LoadSecondHalf(buffer, window_row);
    std::memset(pc::Ptr(VideoAt(kWindowTailAt)), 0, kRowBytes);
  }
  if (!scroll) return;
  // Runs also when the window stayed where it was, as in a scroll by a few lines.
  SetScroll(scan, StartAddress(pos, window_row));
  if (jump) SetPalette(WorkPalette);
}

}  // namespace

void ScrollTo(pc::FarPtr buffer, uint16_t scan, int32_t pos, uint32_t, int32_t& window_row) {
  MoveWindow(buffer, scan, pos, window_row, true);
}

void LoadWindow(pc::FarPtr buffer, int32_t pos, uint32_t, int32_t& window_row) {
  MoveWindow(buffer, 0, pos, window_row, false);
}

void FillCells(pc::FarPtr at, uint16_t count, uint16_t cell) {
  uint8_t* p = pc::Ptr(at);
  for (uint16_t i = 0; i < count; ++i) {
    p[2 * i] = uint8_t(cell & 0xFF);
    p[2 * i + 1] = uint8_t(cell >> 8);
  }
}

void WriteCells(pc::FarPtr at, std::string_view text, uint8_t attribute) {
  uint8_t* p = pc::Ptr(at);
  for (size_t i = 0; i < text.size(); ++i) {
    p[2 * i] = uint8_t(text[i]);
    p[2 * i + 1] = attribute;
  }
}

pc::FarPtr SaveScreen(uint16_t video_offset) {
  pc::FarPtr block = pc::rt::GetMem(kScreenBytes);
  if (!block.IsNull()) std::memcpy(pc::Ptr(block), pc::Ptr(VideoAt(video_offset)), kScreenBytes);
  return block;
}

void RestoreScreen(pc::FarPtr block, uint16_t video_offset) {
  // Without a block there is nothing to put back, and the covered cells stay as they are.
  if (block.IsNull()) return;
  std::memcpy(pc::Ptr(VideoAt(video_offset)), pc::Ptr(block), kScreenBytes);
  pc::rt::FreeMem(block, kScreenBytes);
}
