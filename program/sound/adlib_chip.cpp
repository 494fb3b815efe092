// Talking to the FM chip: the register write with its recovery reads, detection through the chip's
// timers, and the reset that silences every channel.
#include "pc/core/ports.h"
#include "pc/runtime/runtime.h"
#include "program/sound/adlib.h"

bool AdlibPresent = false;

namespace {

constexpr uint16_t kAdlibAddress = 0x388;
constexpr uint16_t kAdlibData = 0x389;

// The chip needs 3.3 us after an address and 23 us after a value; reading the status port is the
// card's way of waiting that long.
constexpr int kReadsAfterAddress = 6;
constexpr int kReadsAfterValue = 22;
constexpr int kReadsAfterValueDetecting = 35;

void WriteRegister(uint8_t reg, uint8_t value, int reads_after_value) {
  pc::Out8(kAdlibAddress, reg);
  for (int i = 0; i < kReadsAfterAddress; ++i) pc::In8(kAdlibAddress);
  pc::Out8(kAdlibData, value);
  for (int i = 0; i < reads_after_value; ++i) pc::In8(kAdlibAddress);
}

void WriteDetecting(uint8_t reg, uint8_t value) { WriteRegister(reg, value, kReadsAfterValueDetecting); }

}  // namespace

void WriteAdlib(uint8_t reg, uint8_t value) { WriteRegister(reg, value, kReadsAfterValue); }

void DetectAdlib() {
  WriteDetecting(0x04, 0x60);  // mask both timers
  WriteDetecting(0x04, 0x80);  // clear the flags
  uint8_t s1 = pc::In8(kAdlibAddress);
  WriteDetecting(0x02, 0xFF);  // timer 1 one step before overflow
  WriteDetecting(0x04, 0x21);  // start timer 1, timer 2 masked
  pc::rt::Delay(80);
  uint8_t s2 = pc::In8(kAdlibAddress);
  WriteDetecting(0x04, 0x60);
  WriteDetecting(0x04, 0x80);
  AdlibPresent = (s1 & 0xE0) == 0 && (s2 & 0xE0) == 0xC0;
  if (AdlibPresent) ResetAdlib();
}

void ResetAdlib() {
  for (int reg = 0x20; reg <= 0x42; ++reg) WriteAdlib(uint8_t(reg), 0x00);
  for (int reg = 0x43; reg <= 0x54; ++reg) WriteAdlib(uint8_t(reg), 0x3F);
  for (int reg = 0x55; reg <= 0xF5; ++reg) WriteAdlib(uint8_t(reg), 0x00);
}
