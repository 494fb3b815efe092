/*
 * Sets the text display's start and split line through the CRT controller's index and data ports.
 */
#include "program/services/scroll.h"

#include "program/display/display.h"
#include "pc/core/ports.h"

namespace {

void WriteCrtc(uint8_t index, uint8_t value) {
  pc::Out8(CrtcPort, index);
  pc::Out8(uint16_t(CrtcPort + 1), value);
}

uint8_t ReadCrtc(uint8_t index) {
  pc::Out8(CrtcPort, index);
  return pc::In8(uint16_t(CrtcPort + 1));
}

}  // namespace

void SetScroll(uint16_t scan, uint16_t start) {
  WaitDisplays(32);
  WriteCrtc(0x0D, uint8_t(start & 0xFF));
  WriteCrtc(0x0C, uint8_t(start >> 8));
  WriteCrtc(0x08, uint8_t(scan));
}

void SplitOn() {
  WriteCrtc(0x18, 0x80);
  WriteCrtc(0x07, uint8_t(ReadCrtc(0x07) | 0x10));
  WriteCrtc(0x09, uint8_t(ReadCrtc(0x09) & ~0x40));
}

void SplitOff() {
  WriteCrtc(0x18, 0xFF);
  WriteCrtc(0x07, uint8_t(ReadCrtc(0x07) | 0x10));
  WriteCrtc(0x09, uint8_t(ReadCrtc(0x09) | 0x40));
}

void ResetScroll() {
  SetScroll(0, 0);
  SplitOff();
}
