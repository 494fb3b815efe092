// Pictures from GIF or PNG files, in the form the engine shows: a GIF87a or GIF89a file of 320x200,
// 320x240 or 640x480 pixels, a 256-colour global colour table, the image right behind it, not
// interlaced, LZW minimum code size 8. A GIF already in that form is kept byte for byte; any other GIF
// or PNG of one of those sizes is converted (palette reduction with libimagequant, encoding with giflib).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/zeb-build/problems.h"

namespace zebbuild {

// False, with an error at `where` that names the file, when the picture cannot be used.
bool ImportPicture(const std::string& bytes, const std::string& name, const Where& where, Problems& problems,
                   std::vector<uint8_t>& out, int first_index = 0);

// Whether a GIF's bytes are already in the engine's form (the size is checked apart).
bool IsEngineGif(const std::vector<uint8_t>& gif);

// A GIF87a in the engine's form from 8-bit RGBA pixels, rows top to bottom.
std::vector<uint8_t> ConvertToEngineGif(const std::vector<uint8_t>& rgba, int width, int height, int first_index = 0);

}  // namespace zebbuild
