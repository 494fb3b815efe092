/*
 * Draws lines, boxes and images on the page DrawSegment names, and copies pages and boxes between
 * two segments. Lines and GetImage do not clip and rely on 16-bit offsets that wrap; FillBox and
 * the box copies go through ClipBox, while PutImage does its own clipping because it must also
 * skip source pixels. The far-pointer forms of GetImage and PutImage check that the record fits in
 * memory, then hand over to the plain-pointer forms. Each copy leaves DrawSegment on the screen,
 * so drawing on another page afterwards needs it set again.
 */
#include <cstring>

#include "program/display/display.h"

namespace {

// The unclipped primitives address the page as the processor did, inside its 64 KB segment: a pixel off
// the page lands elsewhere in the segment, never outside it.
uint8_t* PixelAt(uint16_t segment, int32_t x, int32_t y) { return pc::Ptr(segment, uint16_t(y * kPageWidth + x)); }

bool RecordFits(pc::FarPtr image, uint32_t width, uint32_t height) {
  // The sum is done in 64 bits: a box of 65536 by 65536 would wrap to 0 in 32.
  return uint64_t(kImagePixelsAt) + uint64_t(width) * height <= pc::kAddressSpace - image.Linear();
}

uint8_t* RowStart(uint16_t segment, int16_t x, int16_t y) { return pc::Ptr(segment, uint16_t(y * kPageWidth + x)); }

}  // namespace

uint16_t ImageWidth(const uint8_t* image) { return uint16_t(image[kImageWidthAt] | image[kImageWidthAt + 1] << 8); }
uint16_t ImageHeight(const uint8_t* image) { return uint16_t(image[kImageHeightAt] | image[kImageHeightAt + 1] << 8); }

void HLine(int16_t x1, int16_t x2, int16_t y, uint8_t colour) {
  // The counter is 32 bits wide so that x2 = 32767 still ends the loop.
  for (int32_t x = x1; x <= x2; ++x) *PixelAt(DrawSegment, x, y) = colour;
}

void VLine(int16_t y1, int16_t y2, int16_t x, uint8_t colour) {
  for (int32_t y = y1; y <= y2; ++y) *PixelAt(DrawSegment, x, y) = colour;
}

void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  HLine(x1, x2, y1, colour);
  HLine(x1, x2, y2, colour);
  VLine(y1, y2, x1, colour);
  VLine(y1, y2, x2, colour);
}

// Corner by corner, in this order; the caller passes x1 <= x2 and y1 <= y2.
bool ClipBox(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2) {
  // An x range of -10..400 becomes 0..319. A false return may leave some edges already changed, so
  // the caller must draw nothing with them.
  if (x2 > kPageWidth - 1) x2 = kPageWidth - 1;
  if (x2 < 0) return false;
  if (y2 > kPageHeight - 1) y2 = kPageHeight - 1;
  if (y2 < 0) return false;
  if (y1 > kPageHeight - 1) return false;
  if (y1 < 0) y1 = 0;
  if (x1 > kPageWidth - 1) return false;
  if (x1 < 0) x1 = 0;
  // Catches a reversed box that lies on the page.
  return x1 <= x2 && y1 <= y2;
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  if (!ClipBox(x1, y1, x2, y2)) return;
  const size_t width = size_t(x2 - x1 + 1);
  for (int16_t y = y1; y <= y2; ++y) std::memset(RowStart(DrawSegment, x1, y), colour, width);
}

// An empty box (x2 < x1 or y2 < y1) gives an empty image rather than one whose size wrapped around.
void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* image) {
  const int32_t width = x2 >= x1 ? int32_t(x2) - x1 + 1 : 0;
  const int32_t height = y2 >= y1 ? int32_t(y2) - y1 + 1 : 0;
  // When one side is empty both are stored as 0, so the record is just its 4-byte header.
  const uint16_t w = uint16_t(height > 0 ? width : 0), h = uint16_t(width > 0 ? height : 0);
  image[kImageWidthAt] = uint8_t(w);
  image[kImageWidthAt + 1] = uint8_t(w >> 8);
  image[kImageHeightAt] = uint8_t(h);
  image[kImageHeightAt + 1] = uint8_t(h >> 8);
  uint8_t* out = image + kImagePixelsAt;
  for (int32_t row = 0; row < h; ++row)
    for (int32_t col = 0; col < w; ++col) *out++ = *PixelAt(DrawSegment, x1 + col, y1 + row);
}

void PutImage(int16_t x, int16_t y, const uint8_t* image, uint8_t mode) {
  if (y >= kPageHeight || x >= kPageWidth) return;
  const int32_t width = ImageWidth(image), height = ImageHeight(image);
  // At x = -5 a 20-wide image loses 5 columns: left becomes 0, cols 15, and the source starts 5
  // pixels into its row.
  const int32_t skip_rows = y < 0 ? -int32_t(y) : 0;
  const int32_t skip_cols = x < 0 ? -int32_t(x) : 0;
  if (height <= skip_rows || width <= skip_cols) return;
  const int32_t top = y < 0 ? 0 : y, left = x < 0 ? 0 : x;
  int32_t rows = height - skip_rows, cols = width - skip_cols;
  if (top + rows > kPageHeight) rows = kPageHeight - top;
  if (left + cols > kPageWidth) cols = kPageWidth - left;
  const uint8_t* source = image + kImagePixelsAt + size_t(skip_rows) * size_t(width) + size_t(skip_cols);
  // Source rows are stepped by the full stored width, even when fewer columns are drawn.
  for (int32_t row = 0; row < rows; ++row, source += width) {
    uint8_t* target = pc::Ptr(DrawSegment, uint16_t((top + row) * kPageWidth + left));
    if (mode == ModeTransparent) {
      for (int32_t col = 0; col < cols; ++col)
        if (source[col] != 0) target[col] = source[col];
    } else {
      std::memcpy(target, source, size_t(cols));
    }
  }
}

void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, pc::FarPtr image) {
  const uint32_t width = x2 >= x1 ? uint32_t(x2 - x1 + 1) : 0, height = y2 >= y1 ? uint32_t(y2 - y1 + 1) : 0;
  // A record that does not fit is dropped before any byte is written.
  if (RecordFits(image, width, height)) GetImage(x1, y1, x2, y2, pc::Ptr(image));
}

void PutImage(int16_t x, int16_t y, pc::FarPtr image, uint8_t mode) {
  // The header must fit before its width and height can be read for the full check.
  if (!RecordFits(image, 0, 0)) return;
  const uint8_t* record = pc::Ptr(image);
  if (RecordFits(image, ImageWidth(record), ImageHeight(record))) PutImage(x, y, record, mode);
}

void ClearPage() { std::memset(pc::Ptr(DrawSegment, 0), 0, kPageBytes); }

void CopyPage(uint16_t source, uint16_t destination) {
  DrawSegment = kScreenSegment;
  // memmove, as the two pages may overlap.
  std::memmove(pc::Ptr(destination, 0), pc::Ptr(source, 0), kPageBytes);
}

void CopyBox(uint16_t source, uint16_t destination, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // Set before the clip, so it happens even when no pixel is copied.
  DrawSegment = kScreenSegment;
  if (!ClipBox(x1, y1, x2, y2)) return;
  const size_t width = size_t(x2 - x1 + 1);
  for (int16_t y = y1; y <= y2; ++y) std::memmove(RowStart(destination, x1, y), RowStart(source, x1, y), width);
}

void CopyBoxMasked(uint16_t source, uint16_t destination, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  DrawSegment = kScreenSegment;
  if (!ClipBox(x1, y1, x2, y2)) return;
  const int32_t width = x2 - x1 + 1;
  for (int16_t y = y1; y <= y2; ++y) {
    const uint8_t* from = RowStart(source, x1, y);
    uint8_t* to = RowStart(destination, x1, y);
    // Colour 0 in the source keeps the destination's pixel.
    for (int32_t col = 0; col < width; ++col)
      if (from[col] != 0) to[col] = from[col];
  }
}
