#include "program/display/display.h"
#include "pc/core/interrupts.h"
#include "pc/core/ports.h"

uint16_t DrawSegment = kScreenSegment;
uint16_t CrtcPort = 0x3D4;

namespace {

constexpr uint16_t kBiosCrtcPortAt = 0x0063;
// The input status register sits beside the CRT controller: 3BAh with 3B4h, 3DAh with 3D4h.
constexpr uint16_t kStatusFromCrtc = 6;
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint8_t kDisplayDisabled = 0x01;

// Display combination codes of INT 10h function 1Ah that mean a VGA.
constexpr uint8_t kVgaMono = 7;
constexpr uint8_t kVgaColour = 8;

void VideoBios(uint16_t ax, uint16_t cx = 0) {
  pc::Regs r;
  r.ax = ax;
  r.cx = cx;
  pc::Int(0x10, r);
}

// Waits out the rest of an interval already running, then for the next one to begin: the caller
// always lands at a beginning, never in the middle.
void WaitForRisingEdge(uint8_t bit) {
  const uint16_t status = uint16_t(CrtcPort + kStatusFromCrtc);
  pc::WaitIn8(status, bit, 0);
  pc::WaitIn8(status, bit, bit);
}

}  // namespace

void DisplayInit() {
  CrtcPort = pc::Peek16(pc::kBiosDataSeg, kBiosCrtcPortAt);
  DrawSegment = kScreenSegment;
}

bool VgaPresent() {
  pc::Regs r;
  r.ax = 0x1A00;
  pc::Int(0x10, r);
  return r.al == 0x1A && (r.bl == kVgaMono || r.bl == kVgaColour);
}

void SetGraphicsMode() { VideoBios(0x0013); }
void SetTextMode() { VideoBios(0x0003); }
void ShowCursor() { VideoBios(0x0103, 0x0D0E); }
void HideCursor() { VideoBios(0x0103, 0x2000); }

void WaitRetrace() { WaitForRisingEdge(kVerticalRetrace); }
void WaitDisplay() { WaitForRisingEdge(kDisplayDisabled); }
void WaitDisplays(int count) {
  if (count > 0) pc::WaitIn8Edges(uint16_t(CrtcPort + kStatusFromCrtc), kDisplayDisabled, uint32_t(count));
}
