#include "program/display/display.h"
#include "pc/core/ports.h"

Palette WorkPalette{};

namespace {

constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;

// WorkPalette scaled by level/64 into out; at level 64 it comes back unchanged.
void Scaled(Palette& out, const Palette& from, uint16_t level) {
  for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(uint16_t(from[i] * level) >> 6);
}

}  // namespace

void SetPalette(const uint8_t* palette) {
  WaitRetrace();
  pc::Out8(kDacWriteIndex, 0);
  for (size_t i = 0; i < 768; ++i) pc::Out8(kDacData, palette[i]);
}

void FillPalette(uint8_t level) {
  Palette grey;
  grey.fill(level);
  SetPalette(grey);
}

void BlackOut() { FillPalette(0); }

// The first step shown is level 2: the screen is black (BlackOut) before a fade begins.
void FadeIn() {
  const Palette from = WorkPalette;
  Palette step;
  for (uint16_t level = 2; level <= 64; ++level) {
    Scaled(step, from, level);
    SetPalette(step);
  }
}

void SetBrightness(uint8_t level) {
  Palette shown;
  Scaled(shown, WorkPalette, level);
  SetPalette(shown);
}

void SetDacBlock(uint8_t first, uint16_t count, const uint8_t* rgb) {
  if (count == 0) return;
  pc::Out8(kDacWriteIndex, first);
  for (uint32_t i = 0; i < uint32_t(count) * 3; ++i) pc::Out8(kDacData, rgb[i]);
}
