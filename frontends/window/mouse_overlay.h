// The program's mouse cursor, drawn over a finished frame the way the mouse driver would show it: the
// driver never draws into video memory here, so the picture the program reads back stays its own.
#pragma once
#include "pc/firmware/mouse/mouse.h"
#include "pc/chips/vga/vga.h"

namespace frontends::window {

// Text modes invert the cell's colours (each colour index flipped in its low three bits, as the
// driver's default text cursor does); graphics modes get the arrow.
void DrawMouseCursor(pc::vga::Frame& frame, pc::vga::DisplayMode mode, const pc::mouse::CursorState& cursor);
// The frame rows the cursor covers there (an empty range when it is hidden).
pc::vga::FrameRows MouseCursorRows(const pc::vga::Frame& frame, pc::vga::DisplayMode mode,
                                   const pc::mouse::CursorState& cursor);

}  // namespace frontends::window
