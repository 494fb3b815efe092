#include "program/effects/artwork_layout.h"
#include "program/effects/effects.h"

// The builder finds the marker in the program image and writes the artwork block behind it. The bytes
// are read through volatile so the compiler can never fold them to the zeros the image starts with.
extern "C" {
[[gnu::used]] volatile uint8_t ZebArtworkImage[artwork::kImageMarkerSize + artwork::kArtworkBytes] =
    "ZEBROLUX:ARTWORK:";
}

std::array<const uint8_t*, 16> LetterSprites{};
std::array<int16_t, 16> LetterOffsets{};
std::array<const uint8_t*, 96> BigFont{};
Palette ScenePalette{};
Palette TitlePalette{};
const int8_t* LensTable = nullptr;

namespace {

// Spelled once above; checked equal to the builder's without a second copy in the image.
constexpr bool SameMarker() {
  constexpr char kSpelled[] = "ZEBROLUX:ARTWORK:";
  if (sizeof(kSpelled) != sizeof(artwork::kImageMarker)) return false;
  for (size_t i = 0; i < sizeof(kSpelled); ++i)
    if (kSpelled[i] != artwork::kImageMarker[i]) return false;
  return true;
}
static_assert(SameMarker());

uint8_t Artwork[artwork::kArtworkBytes];

// The fire's ramps: dark to full red, red to yellow, yellow to white, then white.
void FireRamps(Palette& palette) {
  for (int k = 0; k < 128; ++k) {
    uint8_t* e = &palette[size_t(k) * 3];
    if (k < 32) {
      e[0] = uint8_t(2 * k + 1), e[1] = 0, e[2] = 0;
    } else if (k < 64) {
      e[0] = 63, e[1] = uint8_t(2 * (k - 32) + 1), e[2] = 0;
    } else if (k < 96) {
      e[0] = 63, e[1] = 63, e[2] = uint8_t(2 * (k - 64) + 1);
    } else {
      e[0] = e[1] = e[2] = 63;
    }
  }
}

// A record's size is the layout's, whatever the block says (an empty block draws nothing): the
// drawing reads as many pixels as the record claims, and a block taken from a stranger's issue file must
// never make it read past the artwork.
void PutRecordSize(size_t at, uint16_t width, uint16_t height) {
  bool empty = true;
  for (int i = 0; i < 4; ++i) empty = empty && Artwork[at + size_t(i)] == 0;
  if (empty) return;
  Artwork[at] = uint8_t(width), Artwork[at + 1] = uint8_t(width >> 8);
  Artwork[at + 2] = uint8_t(height), Artwork[at + 3] = uint8_t(height >> 8);
}

}  // namespace

void ReloadArtwork() {
  for (size_t i = 0; i < artwork::kArtworkBytes; ++i) Artwork[i] = ZebArtworkImage[artwork::kImageMarkerSize + i];
  size_t at = artwork::kLettersAt;
  int16_t x = 0;
  for (int k = 0; k < artwork::kLetterCount; ++k) {
    PutRecordSize(at, artwork::kLetterWidths[size_t(k)], artwork::kLetterHeight);
    LetterSprites[size_t(k)] = Artwork + at;
    LetterOffsets[size_t(k)] = x;
    x = int16_t(x + artwork::kLetterWidths[size_t(k)]);
    at += 4 + size_t(artwork::kLetterHeight) * artwork::kLetterWidths[size_t(k)];
  }
  for (int g = 0; g < artwork::kGlyphCount; ++g) {
    size_t glyph = artwork::kBigFontAt + size_t(g) * artwork::kGlyphRecordBytes;
    PutRecordSize(glyph, artwork::kGlyphWidth, artwork::kGlyphHeight);
    BigFont[size_t(g)] = Artwork + glyph;
  }
  for (size_t i = 0; i < 768; ++i) ScenePalette[i] = Artwork[artwork::kScenePaletteAt + i];
  FireRamps(TitlePalette);
  for (size_t i = 0; i < (256 - artwork::kFirstLetteringColour) * 3; ++i)
    TitlePalette[artwork::kFirstLetteringColour * 3 + i] = Artwork[artwork::kLetteringColoursAt + i];
  LensTable = reinterpret_cast<const int8_t*>(Artwork + artwork::kLensTableAt);
}
