// Placeholder until the device lands; delete this file when writing the real Init and Shutdown.
#include "pc/vga/vga.h"

namespace pc::vga {
void Init() {}
void Shutdown() {}
DisplayMode CurrentMode() { return DisplayMode::kText; }
void Render(Frame&) {}
std::vector<std::string> DisplayedText() { return {}; }
std::vector<TextCell> DisplayedCells() { return {}; }
TextCursor DisplayedCursor() { return {}; }
uint32_t TextColour(int) { return 0; }
uint64_t FrameCount() { return 0; }
}  // namespace pc::vga
