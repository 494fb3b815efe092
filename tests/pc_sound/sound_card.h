// Driving the Sound Blaster and the DMA controller through their ports, as a DOS driver does.
#pragma once
#include <cstdint>
#include <string>

#include "pc/core/clock.h"
#include "pc/core/machine.h"
#include "pc/core/ports.h"
#include "support/booted_machine.h"

namespace sound_test {

inline void BootWith(const std::string& blaster, uint16_t dsp_version = 0, bool present = true, bool adlib = false) {
  pc::MachineConfig config;
  config.blaster = blaster;
  config.dsp_version = dsp_version;
  config.sb = present;
  config.adlib = adlib;
  testsupport::BootMachine(config);
}

// The handshake: 1 then 0 at base+6, then up to 100 polls for AAh.
inline bool DspReset(uint16_t base = 0x220) {
  pc::Out8(base + 6, 1);
  pc::PassTime(pc::TicksFromUs(10));
  pc::Out8(base + 6, 0);
  for (int i = 0; i < 100; ++i)
    if ((pc::In8(base + 0x0E) & 0x80) && pc::In8(base + 0x0A) == 0xAA) return true;
  return false;
}
inline void DspWrite(uint8_t value, uint16_t base = 0x220) {
  while (pc::In8(base + 0x0C) & 0x80) pc::Spin();
  pc::Out8(base + 0x0C, value);
}
inline int DspRead(uint16_t base = 0x220) {
  for (int i = 0; i < 1000; ++i)
    if (pc::In8(base + 0x0E) & 0x80) return pc::In8(base + 0x0A);
  return -1;
}

constexpr uint16_t kPagePort[4] = {0x87, 0x83, 0x81, 0x82};
constexpr uint8_t kAutoInitRead = 0x58, kSingleRead = 0x48;

// Masks the channel, sets mode, address, count and page, unmasks it.
inline void ProgramDma(int channel, uint8_t mode, uint32_t linear, uint16_t length) {
  pc::Out8(0x0A, uint8_t(channel + 4));
  pc::Out8(0x0C, 0);
  pc::Out8(0x0B, uint8_t(mode + channel));
  pc::Out8(uint16_t(2 * channel), uint8_t(linear));
  pc::Out8(uint16_t(2 * channel), uint8_t(linear >> 8));
  pc::Out8(uint16_t(2 * channel + 1), uint8_t(length - 1));
  pc::Out8(uint16_t(2 * channel + 1), uint8_t((length - 1) >> 8));
  pc::Out8(kPagePort[channel], uint8_t(linear >> 16));
  pc::Out8(0x0A, uint8_t(channel));
}

}  // namespace sound_test
