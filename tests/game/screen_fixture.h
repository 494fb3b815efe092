// A booted machine with the shell's timer and keyboard handlers, the timer at the game's 50 ticks a
// second, and a way to read the game's shaded text back from a rendered frame or a page.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "program/display/display.h"
#include "program/game/game.h"
#include "program/game/rules.h"
#include "pc/core/clock.h"
#include "pc/runtime/console.h"
#include "pc/chips/vga/fonts/fonts.h"
#include "pc/host/host.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/ports.h"
#include "pc/runtime/runtime.h"
#include "pc/chips/vga/vga.h"
#include "program/shell/handlers.h"
#include "program/shell/shell.h"
#include "support/program_screens.h"

namespace gametest {

class Screens : public testsupport::ProgramScreens {
 protected:
  void SetUp() override {
    ProgramScreens::SetUp();
    SwitchNoGif = true;
    GameSoundEffect = [](uint8_t) {};
    ResetRules();
    ResetShown();  // what an earlier test left must not look like a game under way
    TicksPlayed = 0;
  }
  void TearDown() override {
    pc::host::ClearHooks();
    GameScreenUpdate = UpdateScreen;
    SwitchNoGif = false;
    ProgramScreens::TearDown();
  }
};

// The shade (0..15) within the ramp from `base` of a colour index or of a rendered pixel; -1 for anything else.
inline int ShadeOfIndex(uint8_t index, uint8_t base) {
  if (index == 0) return 0;
  return index >= base && index < base + 16 ? index - base : -1;
}
inline int ShadeOfRgb(uint32_t rgb, uint8_t base) {
  auto eight = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
  for (int i = base; i < base + 16 && i < 256; ++i) {
    uint32_t want =
        eight(GamePalette[i * 3]) << 16 | eight(GamePalette[i * 3 + 1]) << 8 | eight(GamePalette[i * 3 + 2]);
    if (i > base && want == 0) break;
    if (rgb == want) return i - base;
  }
  return rgb == 0 ? 0 : -1;
}
inline uint32_t RgbOfIndex(uint8_t index) {
  auto eight = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
  return eight(GamePalette[index * 3]) << 16 | eight(GamePalette[index * 3 + 1]) << 8 |
         eight(GamePalette[index * 3 + 2]);
}

// Reads `length` characters of shaded text whose top-left pixel is (x, y), given each pixel's shade:
// the shading adds up the BIOS-drawn pixel and its left and upper neighbours, so the glyph's bits come
// back row by row, left to right. Each cell is matched against the ROM's 8x8 font; '?' where none fits.
inline std::string ReadShaded(const std::function<int(int, int)>& shade, int x0, int y0, int length, int divisor) {
  int width = 8 * length;
  std::vector<int> bits(size_t(width * 8), 0);
  auto bit = [&](int x, int y) { return x < 0 || y < 0 ? 0 : bits[size_t(y * width + x)]; };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < width; ++x) {
      int t = shade(x0 + x, y0 + y);
      int sum = -1;
      for (int s = 0; s <= 3; ++s)
        if (31 * s / divisor == t) sum = s;
      int b = sum - bit(x - 1, y) - bit(x, y - 1);
      if (b != 0 && b != 1) return "(not shaded text)";
      bits[size_t(y * width + x)] = b;
    }
  std::string text;
  const uint8_t* font = pc::fonts::Font8x8();
  for (int i = 0; i < length; ++i) {
    char found = '?';
    for (int ch = 32; ch < 127 && found == '?'; ++ch) {
      bool same = true;
      for (int y = 0; y < 8 && same; ++y)
        for (int x = 0; x < 8 && same; ++x) same = bool(font[ch * 8 + y] & (0x80 >> x)) == bool(bit(8 * i + x, y));
      if (same) found = char(ch);
    }
    text += found;
  }
  return text;
}

inline std::function<int(int, int)> FrameShades(const pc::vga::Frame& frame, uint8_t base) {
  return [&frame, base](int x, int y) {
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return -1;
    return ShadeOfRgb(frame.pixels[size_t(y * frame.width + x)], base);
  };
}
inline std::function<int(int, int)> PageShades(uint16_t page, uint8_t base) {
  return [page, base](int x, int y) { return ShadeOfIndex(pc::Ptr(page, 0)[y * 320 + x], base); };
}

// Text on the 40x25 grid as the game writes it, read back from a frame.
inline std::string ReadRow(const pc::vga::Frame& frame, int column, int row, int length, uint8_t base,
                           int divisor = 6) {
  return ReadShaded(FrameShades(frame, base), 8 * (column - 1), 8 * (row - 1), length, divisor);
}

}  // namespace gametest
