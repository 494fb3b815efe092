// Frames as PNG files: screenshots, golden images, the window's screen grab.
#pragma once
#include <string>

#include "pc/chips/vga/vga.h"

namespace frontends {

// 8-bit RGB, no time stamp or other varying chunk, so the same frame always gives the same bytes.
// False with a message naming the file when it cannot be written.
bool WritePng(const std::string& path, const pc::vga::Frame& frame, std::string& error);

}  // namespace frontends
