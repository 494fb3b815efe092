// A build error of the live preview, drawn by the front end over the last good picture (never into the
// machine's video memory): a box of lines at the top, as many as fit.
#pragma once
#include <string>
#include <vector>

#include "frontends/terminal/screen.h"
#include "pc/chips/vga/vga.h"

namespace frontends::preview {

// The text cut into lines of at most columns characters; at most max_lines, the last saying how many
// more there were.
std::vector<std::string> OverlayLines(const std::string& text, size_t columns, size_t max_lines);

// Over a rendered frame (window), in the ROM's 8x16 glyphs; nothing when error is empty.
void DrawErrorOverlay(pc::vga::Frame& frame, const std::string& error);
// Over the terminal's cells.
void DrawErrorOverlay(terminal::Screen& screen, const std::string& error);

}  // namespace frontends::preview
