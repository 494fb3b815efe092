// The register sets of the BIOS modes, their default palettes and the character generator.
#include <cstring>

#include "pc/chips/vga/fonts/fonts.h"
#include "pc/core/memory.h"
#include "pc/host/guarded_memory.h"
#include "pc/chips/vga/vga_state.h"

namespace pc::vga::detail {
namespace {

struct ModeTable {
  uint8_t number;
  uint8_t misc;
  uint8_t seq[kSeqCount];
  uint8_t crtc[kCrtcCount];
  uint8_t attr[kAttrCount];
  uint8_t gc[kGcCount];
};

// The standard VGA values. Mode 3: 80x25 text in 9-dot cells of 16 lines, 720x400; mode 13h: 320x200
// with 256 colours, chained, each row scanned twice.
constexpr ModeTable kModes[] = {
    {0x03,
     0x67,
     {0x03, 0x00, 0x03, 0x00, 0x02},
     {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
      0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF}},
    {0x13,
     0x63,
     {0x03, 0x01, 0x0F, 0x00, 0x0E},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
      0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF}},
};

// VESA mode 101h: 640x480 with 256 colours, a byte a pixel in 640-byte lines through the 64 KiB window.
// The standard registers carry the 480-line timing (525 lines, 60 Hz) and the mode-13h style pixel path.
constexpr ModeTable kVesa640x480 = {0x00,
                                    0xE3,
                                    {0x03, 0x01, 0x0F, 0x00, 0x0E},
                                    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x50, 0x40, 0xE7, 0x04, 0xA3, 0xFF},
                                    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
                                    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF}};

// The 64 colours of the EGA, as the text mode's DAC holds them: each component is 21 * (2 * primary bit
// + secondary bit), primaries in bits 2, 1, 0 and secondaries in bits 5, 4, 3 for red, green, blue.
void LoadEgaPalette(std::array<uint8_t, 768>& dac) {
  dac.fill(0);
  for (int i = 0; i < 64; ++i) {
    for (int c = 0; c < 3; ++c) {
      int primary = (i >> (2 - c)) & 1, secondary = (i >> (5 - c)) & 1;
      dac[i * 3 + c] = uint8_t(21 * (2 * primary + secondary));
    }
  }
}

// The 256-colour default: the 16 CGA colours, a 16-step grey ramp, then nine hue circles of 24 colours
// (three brightnesses, each at three saturations), then eight blacks.
// clang-format off
constexpr uint8_t kCga16[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
    {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
    {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
    {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F}};
// clang-format on
constexpr uint8_t kGreyRamp[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                   0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
// Component levels of each circle, lowest to highest: per brightness, high to low saturation.
// clang-format off
constexpr uint8_t kCircleLevels[9][5] = {
    {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
// clang-format on

void LoadDefault256Palette(std::array<uint8_t, 768>& dac) {
  dac.fill(0);
  for (int i = 0; i < 16; ++i) std::memcpy(&dac[i * 3], kCga16[i], 3);
  for (int i = 0; i < 16; ++i) dac[(16 + i) * 3] = dac[(16 + i) * 3 + 1] = dac[(16 + i) * 3 + 2] = kGreyRamp[i];
  for (int circle = 0; circle < 9; ++circle) {
    const uint8_t* l = kCircleLevels[circle];
    // The circle starts at blue and turns through magenta, red, yellow, green and cyan: one component
    // rises through the levels while the other two stay put, then the previous one falls back.
    int r = 0, g = 0, b = 4;
    auto put = [&](int n) {
      uint8_t* e = &dac[(32 + circle * 24 + n) * 3];
      e[0] = l[r], e[1] = l[g], e[2] = l[b];
    };
    int n = 0;
    int* rising[3] = {&r, &g, &b};
    int* falling[3] = {&b, &r, &g};
    for (int phase = 0; phase < 3; ++phase) {
      for (int step = 0; step < 4; ++step, ++n) {
        put(n);
        ++*rising[phase];
      }
      for (int step = 0; step < 4; ++step, ++n) {
        put(n);
        --*falling[phase];
      }
    }
  }
}

uint32_t FontBlockOffset(int block) { return uint32_t((block & 3) * 0x4000 + ((block & 4) ? 0x2000 : 0)); }
}  // namespace

void CopyRomFonts() {
  std::memcpy(Ptr(kRomSeg, kRomFont8x16Off), fonts::Font8x16(), 256 * 16);
  std::memcpy(Ptr(kRomSeg, kRomFont8x8Off), fonts::Font8x8(), 256 * 8);
  // The option ROM signature: 55h AAh, then the size in 512-byte blocks.
  Poke8(kRomSeg, 0, 0x55);
  Poke8(kRomSeg, 1, 0xAA);
  Poke8(kRomSeg, 2, 0x40);
}

void LoadFont(const uint8_t* glyphs, int first, int count, int bytes_per_char, int block) {
  if (bytes_per_char < 1 || bytes_per_char > 32) return;
  S().planes_clear = false;
  uint8_t* plane2 = S().planes[2].data() + FontBlockOffset(block);
  for (int i = 0; i < count; ++i) {
    int ch = first + i;
    if (ch < 0 || ch > 255) break;
    std::memcpy(plane2 + ch * 32, glyphs + i * bytes_per_char, size_t(bytes_per_char));
  }
}

namespace {
void ApplyMode(const ModeTable* table, bool clear) {
  State& s = S();
  // The BIOS programs the registers with the palette blanked, then shows it again.
  s.misc = table->misc;
  if (MonoAdapter()) s.misc &= uint8_t(~1);
  std::memcpy(s.seq.data(), table->seq, kSeqCount);
  std::memcpy(s.crtc.data(), table->crtc, kCrtcCount);
  std::memcpy(s.attr.data(), table->attr, kAttrCount);
  std::memcpy(s.gc.data(), table->gc, kGcCount);
  s.attr_flip_data = false;
  s.attr_index = 0x20;
  s.dac.pixel_mask = 0xFF;
  s.dac.write_index = s.dac.read_index = 0;
  s.dac.write_step = s.dac.read_step = 0;
  if (GraphicsMode()) {
    LoadDefault256Palette(s.dac.rgb);
    if (clear) {
      // What an unfilled window would have been filled with is cleared anyway.
      if (s.window_away) {
        host::UnguardMemory();
        s.window_away = false;
      }
      std::memset(Ptr(kGraphicsVideoSeg, 0), 0, 0x10000);
      if (!s.planes_clear) {
        for (auto& plane : s.planes) plane.fill(0);
        s.planes_clear = true;
      }
    }
  } else {
    LoadEgaPalette(s.dac.rgb);
    s.planes_clear = false;
    s.planes[2].fill(0);
    LoadFont(Ptr(kRomSeg, kRomFont8x16Off), 0, 256, 16, 0);
    if (clear) {
      for (uint32_t off = 0; off < 0x8000; off += 2) Poke16(kTextVideoSeg, uint16_t(off), 0x0720);
    }
  }
}
}  // namespace

bool SetMode(uint8_t mode, bool clear) {
  const ModeTable* table = nullptr;
  for (const ModeTable& m : kModes) {
    if (m.number == mode) table = &m;
  }
  if (!table) return false;
  FoldWindow();
  ApplyMode(table, clear);
  S().vesa_mode = false;
  if (clear && GraphicsMode()) S().laid = Layout::kChained;  // all of it is zero: nothing to carry over
  LayWindow();
  RetimeBeam();
  return true;
}

void SetVesaMode(bool clear) {
  State& s = S();
  FoldWindow();
  ApplyMode(&kVesa640x480, clear);
  if (clear) s.vesa_memory.fill(0);
  s.vesa_mode = true;
  s.vesa_window = 0;
  s.laid = Layout::kChained;  // the window is laid out afresh from bank 0
  LayWindow();
  RetimeBeam();
}

}  // namespace pc::vga::detail
