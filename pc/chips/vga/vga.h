// The VGA adapter as the monitor and the front ends see it. Register-level behaviour lives in the
// device's own files; this is what leaves the card.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc::vga {

void Init();
void Shutdown();

enum class DisplayMode { kText, kMode13h, kModeX, kVesa };
DisplayMode CurrentMode();  // judged from the registers, as a monitor would

// One displayed frame at the mode's native resolution (720x400 text, 320x200, 320x240, 640x480),
// pixels 0x00RRGGBB, with the DAC as it was at the last vertical retrace.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
void Render(Frame& out);
// Builds again only the frame's rows first..last (clipped), keeping the rest of out; a frame of another
// size or a frame that was never built is built whole.
void RenderLines(Frame& out, int first, int last);

// Text mode only: the 25 rows as displayed through the CRTC (start address, preset row scan, split
// screen), 80 code page 437 characters each. Empty in a graphics mode.
std::vector<std::string> DisplayedText();

// Text mode only, for front ends that draw cells rather than pixels: the 25x80 displayed cells (row-major),
// the cursor as displayed (0-based; hidden when off screen, disabled or in its blink-off phase), and the
// colour of each of the 16 text colours after the attribute palette and the DAC as at the last retrace.
struct TextCell {
  uint8_t ch = 0;
  uint8_t attr = 0;
};
std::vector<TextCell> DisplayedCells();
struct TextCursor {
  bool visible = false;
  int column = 0, row = 0;
};
TextCursor DisplayedCursor();
uint32_t TextColour(int index);

uint64_t FrameCount();  // vertical retraces since boot

// Changes whenever the displayed picture may have changed since the previous call (registers, the DAC as
// shown, the scanned memory, the font, a blink phase of something on screen), and only then. Front ends
// keep the value they drew and draw again only when it moves.
uint64_t DisplayVersion();
// The bands of frame rows that the last change of DisplayVersion touched, top to bottom (all rows unless
// only text cells changed). A front end that saw the version before it draws just these rows again.
struct FrameRows {
  int first = 0, last = 0;
};
const std::vector<FrameRows>& ChangedRows();

}  // namespace pc::vga
