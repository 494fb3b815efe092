#include "tools/zeb-artwork/artwork_generator.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>

#include "program/effects/artwork_layout.h"
#include "pc/chips/vga/fonts/fonts.h"

namespace zebartwork {
namespace {

// The scene palette: six ramps of 32 shades for the faces, then the letters.
constexpr int kShades = 32;
constexpr int kLetterRampAt = 192;
constexpr int kLetterEdge = 224;
// The title's lettering: 64 shades from top to foot, then the outline.
constexpr int kTitleRampAt = artwork::kFirstLetteringColour;
constexpr int kTitleEdge = kTitleRampAt + 64;

uint8_t Clamp63(double v) { return uint8_t(std::clamp<long>(std::lround(v), 0, 63)); }

void PutColour(uint8_t* palette, int index, Colour c) {
  for (int k = 0; k < 3; ++k) palette[index * 3 + k] = Clamp63(c[size_t(k)]);
}

Colour Mix(Colour a, Colour b, double t) {
  return {int(std::lround(a[0] + (b[0] - a[0]) * t)), int(std::lround(a[1] + (b[1] - a[1]) * t)),
          int(std::lround(a[2] + (b[2] - a[2]) * t))};
}

bool FontDot(uint8_t character, int col, int row) {
  if (col < 0 || col > 7 || row < 0 || row > 15) return false;
  return pc::fonts::Font8x16()[character * 16 + row] & (0x80 >> col);
}

// A character of the ROM font stretched over a box, its dots inset by `margin` on every side; each pixel
// is 2 (body), 1 (outline, next to the body) or 0.
std::vector<uint8_t> StretchedGlyph(uint8_t character, int width, int height, int margin) {
  std::vector<uint8_t> body(size_t(width) * height, 0);
  const int inner_w = width - 2 * margin, inner_h = height - 2 * margin;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int col = (x - margin) >= 0 ? (x - margin) * 8 / inner_w : -1;
      const int row = (y - margin) >= 0 ? (y - margin) * 16 / inner_h : -1;
      if (x - margin < inner_w && y - margin < inner_h && FontDot(character, col, row)) body[size_t(y) * width + x] = 2;
    }
  std::vector<uint8_t> out = body;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (out[size_t(y) * width + x] != 0) continue;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < width && ny < height && body[size_t(ny) * width + nx] == 2)
            out[size_t(y) * width + x] = 1;
        }
    }
  return out;
}

void PutRecordHeader(std::vector<uint8_t>& out, int width, int height) {
  out.push_back(uint8_t(width));
  out.push_back(uint8_t(width >> 8));
  out.push_back(uint8_t(height));
  out.push_back(uint8_t(height >> 8));
}

void AppendLetters(const Parameters& p, std::vector<uint8_t>& out) {
  for (int k = 0; k < artwork::kLetterCount; ++k) {
    const int w = artwork::kLetterWidths[size_t(k)], h = artwork::kLetterHeight;
    const uint8_t character = k < int(p.letters.size()) ? uint8_t(p.letters[size_t(k)]) : ' ';
    std::vector<uint8_t> glyph = StretchedGlyph(character, w, h, 2);
    PutRecordHeader(out, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t kind = glyph[size_t(y) * w + x];
        out.push_back(kind == 2 ? uint8_t(kLetterRampAt + y * (kShades - 1) / (h - 1)) : kind == 1 ? kLetterEdge : 0);
      }
  }
}

void AppendBigFont(std::vector<uint8_t>& out) {
  const int w = artwork::kGlyphWidth, h = artwork::kGlyphHeight;
  for (int g = 0; g < artwork::kGlyphCount; ++g) {
    std::vector<uint8_t> glyph = StretchedGlyph(uint8_t(32 + g), w, h, 1);
    PutRecordHeader(out, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t kind = glyph[size_t(y) * w + x];
        out.push_back(kind == 2 ? uint8_t(kTitleRampAt + y * 63 / (h - 1)) : kind == 1 ? kTitleEdge : 0);
      }
  }
}

double Profile(const std::vector<ProfilePoint>& profile, double r) {
  if (profile.empty() || r < profile.front().radius) return 0;
  for (size_t i = 1; i < profile.size(); ++i) {
    const ProfilePoint &a = profile[i - 1], &b = profile[i];
    if (r <= b.radius)
      return b.radius == a.radius
                 ? b.displacement
                 : a.displacement + (b.displacement - a.displacement) * (r - a.radius) / (b.radius - a.radius);
  }
  return profile.back().displacement;
}

}  // namespace

std::array<uint8_t, 768> ScenePaletteFor(const Parameters& p) {
  std::array<uint8_t, 768> palette{};
  for (int f = 0; f < 6; ++f)
    for (int s = 0; s < kShades; ++s)
      PutColour(palette.data(), f * kShades + s, Mix({0, 0, 0}, p.face_hues[size_t(f)], s / double(kShades - 1)));
  for (int s = 0; s < kShades; ++s)
    PutColour(palette.data(), kLetterRampAt + s,
              Mix(p.letter_colours.top, p.letter_colours.bottom, s / double(kShades - 1)));
  PutColour(palette.data(), kLetterEdge, p.letter_colours.edge);
  return palette;
}

std::vector<int8_t> LensTableFor(const Parameters& p) {
  const int n = artwork::kLensSize;
  std::vector<int8_t> table(size_t(n) * n, 0);
  const double centre = (n - 1) / 2.0;
  for (int dx = 0; dx < n; ++dx)
    for (int dy = 0; dy < n; ++dy) {
      const double x = dx - centre, y = dy - centre;
      const double ex = x / p.lens_half_width, ey = y / p.lens_half_height;
      if (ex * ex + ey * ey > 1) continue;
      const long d = std::lround(Profile(p.lens_profile, std::hypot(x, y)));
      table[size_t(dx) * n + dy] = int8_t(std::clamp<long>(d, 0, 20));
    }
  return table;
}

std::vector<uint8_t> GenerateArtwork(const Parameters& p) {
  std::vector<uint8_t> out;
  out.reserve(artwork::kArtworkBytes);
  AppendLetters(p, out);
  const std::array<uint8_t, 768> scene = ScenePaletteFor(p);
  out.insert(out.end(), scene.begin(), scene.end());
  AppendBigFont(out);
  uint8_t lettering[256 * 3] = {};
  for (int s = 0; s < 64; ++s)
    PutColour(lettering, kTitleRampAt + s, Mix(p.title_colours.top, p.title_colours.bottom, s / 63.0));
  PutColour(lettering, kTitleEdge, p.title_colours.edge);
  out.insert(out.end(), lettering + kTitleRampAt * 3, lettering + 256 * 3);
  for (int8_t d : LensTableFor(p)) out.push_back(uint8_t(d));
  return out;
}

std::vector<uint8_t> ArtworkFile(const std::vector<uint8_t>& block) {
  std::vector<uint8_t> file;
  file.reserve(artwork::kFileHeaderSize + block.size());
  for (size_t i = 0; i < artwork::kFileHeaderSize; ++i) file.push_back(uint8_t(artwork::kFileHeader[i]));
  file.insert(file.end(), block.begin(), block.end());
  return file;
}

// Six dice faces in the 89x89 cells at (89c, 89r); each face in its own hue, lighter towards its centre,
// with dark pips. Around the cells, a dim weave of all six hues.
std::vector<uint8_t> CubePicture(const Parameters&) {
  static const int kPips[6][6][2] = {{{2, 2}},
                                     {{1, 1}, {3, 3}},
                                     {{1, 1}, {2, 2}, {3, 3}},
                                     {{1, 1}, {1, 3}, {3, 1}, {3, 3}},
                                     {{1, 1}, {1, 3}, {2, 2}, {3, 1}, {3, 3}},
                                     {{1, 1}, {1, 2}, {1, 3}, {3, 1}, {3, 2}, {3, 3}}};
  static const int kPipCount[6] = {1, 2, 3, 4, 5, 6};
  std::vector<uint8_t> pixels(320 * 200, 0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const int c = x / 89, r = y / 89;
      const int cx = x % 89, cy = y % 89;
      uint8_t colour;
      if (c < 3 && r < 2 && cx < 89 && cy < 89) {
        const int face = 3 * r + c;
        const double d = std::hypot(cx - 44, cy - 44) / 63.0;
        int shade = int(std::lround((kShades - 1) * (1.0 - 0.55 * d)));
        if (cx < 2 || cy < 2 || cx > 86 || cy > 86) shade = 6;
        for (int k = 0; k < kPipCount[face]; ++k) {
          const int px = kPips[face][k][0] * 22, py = kPips[face][k][1] * 22;
          if (std::hypot(cx - px, cy - py) < 8) shade = 3;
        }
        colour = uint8_t(face * kShades + shade);
      } else {
        const int face = ((x / 8) + (y / 8)) % 6;
        colour = uint8_t(face * kShades + 8 + ((x ^ y) & 7));
      }
      pixels[size_t(y) * 320 + x] = colour;
    }
  return pixels;
}

std::vector<uint8_t> EngineGif(const std::vector<uint8_t>& indices, int width, int height,
                               const std::array<uint8_t, 768>& palette) {
  std::vector<uint8_t> out;
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) {
    auto eight = [](uint8_t v) { return GifByteType(v << 2 | v >> 4); };
    colours[i] = {eight(palette[size_t(i) * 3]), eight(palette[size_t(i) * 3 + 1]), eight(palette[size_t(i) * 3 + 2])};
  }
  int error = 0;
  ColorMapObject* map = GifMakeMapObject(256, colours);
  GifFileType* gif = EGifOpen(
      &out,
      [](GifFileType* g, const GifByteType* bytes, int n) {
        auto* sink = static_cast<std::vector<uint8_t>*>(g->UserData);
        sink->insert(sink->end(), bytes, bytes + n);
        return n;
      },
      &error);
  if (gif == nullptr) {
    GifFreeMapObject(map);
    return {};
  }
  EGifSetGifVersion(gif, false);
  bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(static_cast<size_t>(width));
  for (int y = 0; ok && y < height; ++y) {
    std::copy_n(indices.begin() + long(y) * width, width, row.begin());
    ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
  }
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  GifFreeMapObject(map);
  return ok ? out : std::vector<uint8_t>{};
}

}  // namespace zebartwork
