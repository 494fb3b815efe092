/*
 * Searches an engine image front to back for a place to put the artwork block; it only reads, the
 * writing is left to the caller.
 */
#include <cstring>

#include "program/effects/artwork_layout.h"

namespace artwork {

size_t FindArtworkSlot(const uint8_t* image, size_t size) {
  size_t first = size;
  const size_t need = kImageMarkerSize + kArtworkBytes;
  // Compared as a sum, since size - need would wrap when the image is smaller than need.
  for (size_t at = 0; at + need <= size; ++at) {
    if (std::memcmp(image + at, kImageMarker, kImageMarkerSize) != 0) continue;
    const uint8_t* slot = image + at + kImageMarkerSize;
    bool unwritten = true;
    for (size_t i = 0; i < kArtworkBytes && unwritten; ++i) unwritten = slot[i] == 0;
    if (unwritten) return at + kImageMarkerSize;
    if (first == size) first = at + kImageMarkerSize;
  }
  return first;
}

}  // namespace artwork
