// The presentation artwork as the engine carries it in its image, behind a marker like the issue table:
// the sixteen letter images of the cube scene and that scene's palette, the big font of the title screen
// and its lettering colours, and the lens. One place for the engine, the builder and the generator.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace artwork {

constexpr int kLetterCount = 16;
constexpr int kLetterHeight = 39;
constexpr std::array<uint16_t, kLetterCount> kLetterWidths = {28, 32, 40, 30, 34, 27, 44, 40,
                                                              28, 32, 26, 30, 26, 32, 32, 31};
constexpr size_t LetterRecordsBytes() {
  size_t total = 0;
  for (uint16_t w : kLetterWidths) total += 4 + size_t(kLetterHeight) * w;
  return total;
}

constexpr int kGlyphCount = 96;  // characters 32..127
constexpr int kGlyphWidth = 16;
constexpr int kGlyphHeight = 20;
constexpr size_t kGlyphRecordBytes = 4 + kGlyphWidth * kGlyphHeight;
constexpr int kFirstLetteringColour = 128;  // the title palette's entries from here on are artwork

constexpr int kLensSize = 80;
constexpr size_t kLensTableBytes = kLensSize * kLensSize;  // signed, indexed dx * 80 + dy

// The block, in this order.
constexpr size_t kLettersAt = 0;
constexpr size_t kScenePaletteAt = kLettersAt + LetterRecordsBytes();
constexpr size_t kBigFontAt = kScenePaletteAt + 768;
constexpr size_t kLetteringColoursAt = kBigFontAt + kGlyphCount * kGlyphRecordBytes;
constexpr size_t kLensTableAt = kLetteringColoursAt + (256 - kFirstLetteringColour) * 3;
constexpr size_t kArtworkBytes = kLensTableAt + kLensTableBytes;

// An artwork file, as the generator writes it and the builder reads it: this header, then the block.
constexpr char kFileHeader[] = "ZEBROLUX-ARTWORK\r\n\x1A";
constexpr size_t kFileHeaderSize = sizeof(kFileHeader) - 1;

// The marker in the engine image; the block follows it.
constexpr char kImageMarker[] = "ZEBROLUX:ARTWORK:";
constexpr size_t kImageMarkerSize = sizeof(kImageMarker) - 1;

// The byte after the marker whose block is still all zero, else after the first marker with room
// for a block behind it; size when there is none.
size_t FindArtworkSlot(const uint8_t* image, size_t size);

}  // namespace artwork
