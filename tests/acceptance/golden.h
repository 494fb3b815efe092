// Golden screenshots: a screen is known by the hash of its pixels, kept in tests/golden/hashes.txt. A run
// with ZEB_BLESS=1 records the hashes it sees instead of comparing them.
#pragma once
#include <cstdint>
#include <string>

#include "issue_run.h"

namespace acceptance {

// 64-bit FNV-1a over the width and height (32-bit little-endian each), then every pixel as R, G, B.
uint64_t PixelHash(const Image& image);

// Empty when the screen matches its recorded hash (or has just been recorded); otherwise what differs.
std::string CheckGolden(const std::string& name, const Image& image);

}  // namespace acceptance
