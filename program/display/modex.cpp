// The unchained 320x240 mode: four planes, a row of 128 bytes in each, 480 scan lines showing every row
// twice, and the fixed colour cube the picture display uses for its pictures in this mode.
#include "program/display/display.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/core/ports.h"

namespace {

constexpr uint16_t kSequencer = 0x3C4;
constexpr uint16_t kMiscOutput = 0x3C2;
constexpr uint8_t kSeqReset = 0x00;
constexpr uint8_t kSeqMapMask = 0x02;
constexpr uint8_t kSeqMemoryMode = 0x04;
constexpr uint8_t kCrtcRetraceEnd = 0x11;
constexpr uint8_t kCrtcOffset = 0x13;

// The CRTC values, in the order they are written: vertical total, overflow, maximum scan line, retrace
// start, retrace end (which also locks registers 0..7 again), display end, underline, blanking start and
// end, mode control.
struct CrtcValue {
  uint8_t index, value;
};
// clang-format off
constexpr CrtcValue kModeXCrtc[] = {
    {0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC},
    {0x12, 0xDF}, {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3},
};
// clang-format on
constexpr uint8_t kRowOffset = 0x40;  // 128 bytes a row in each plane

void Sequencer(uint8_t index, uint8_t value) {
  pc::Out8(kSequencer, index);
  pc::Out8(kSequencer + 1, value);
}

void Crtc(uint8_t index, uint8_t value) {
  pc::Out8(CrtcPort, index);
  pc::Out8(uint16_t(CrtcPort + 1), value);
}

// Six steps of red, green and blue (red outermost), then 40 greys from black to white.
void BuildCubePalette(Palette& cube) {
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        uint8_t* e = &cube[size_t(r * 36 + g * 6 + b) * 3];
        e[0] = uint8_t(r * 63 / 5);
        e[1] = uint8_t(g * 63 / 5);
        e[2] = uint8_t(b * 63 / 5);
      }
    }
  }
  for (int i = 216; i < 256; ++i) {
    uint8_t grey = uint8_t((i - 216) * 63 / 39);
    cube[size_t(i) * 3] = cube[size_t(i) * 3 + 1] = cube[size_t(i) * 3 + 2] = grey;
  }
}

}  // namespace

void SetModeX() {
  pc::Regs r;
  r.ax = 0x0013;
  pc::Int(0x10, r);
  Palette cube{};
  BuildCubePalette(cube);
  SetDacBlock(0, 256, cube.data());
  Sequencer(kSeqMemoryMode, 0x06);
  Sequencer(kSeqReset, 0x01);
  pc::Out8(kMiscOutput, 0xE3);
  Sequencer(kSeqReset, 0x03);
  pc::Out8(CrtcPort, kCrtcRetraceEnd);
  uint8_t retrace_end = pc::In8(uint16_t(CrtcPort + 1));
  pc::Out8(uint16_t(CrtcPort + 1), uint8_t(retrace_end & 0x7F));
  for (const CrtcValue& v : kModeXCrtc) Crtc(v.index, v.value);
  Crtc(kCrtcOffset, kRowOffset);
  ClearPlanes();
}

// With all four planes enabled one pass over the 64 KB window clears the whole 256 KB: a string store
// through the card, which then knows every plane is clear.
void ClearPlanes() {
  Sequencer(kSeqMapMask, 0x0F);
  pc::FillVideo(0, 0, 0x10000);
}
