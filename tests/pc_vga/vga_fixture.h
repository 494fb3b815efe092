// A booted machine and the small port-level helpers the VGA tests share.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/core/clock.h"
#include "pc/host/host.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/core/ports.h"
#include "pc/chips/vga/vga.h"
#include "support/booted_machine.h"

namespace vga_test {

class VgaTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(pc::MachineConfig{}); }
  void TearDown() override {
    pc::host::ClearHooks();
    pc::Shutdown();
  }
  static void Boot(const pc::MachineConfig& config) { testsupport::BootMachine(config); }

  static void SetMode(uint8_t al) {
    pc::Regs r;
    r.ax = al;
    pc::Int(0x10, r);
  }
  static void Crtc(uint8_t index, uint8_t value) {
    pc::Out8(0x3D4, index);
    pc::Out8(0x3D5, value);
  }
  static uint8_t CrtcRead(uint8_t index) {
    pc::Out8(0x3D4, index);
    return pc::In8(0x3D5);
  }
  // A read of the status first passes time on to the status's next change (or a line on); `read_at` is
  // when the last read looked, which is the time the value it returned belongs to.
  // A read takes one ISA bus cycle: the status it returns is the one at the start of that cycle.
  static constexpr pc::Ticks kBusRead = 1;
  static uint8_t Status() {
    uint8_t status = pc::In8(0x3DA);
    read_at = pc::Now() - kBusRead;
    return status;
  }
  // Polls until (status & mask) == want; returns when the first such read looked.
  static pc::Ticks PollUntil(uint8_t mask, uint8_t want) {
    while ((Status() & mask) != want) {}
    return read_at;
  }
  // As a program waits for the beam: both loops poll the input status register.
  static int WaitRetrace() {
    int reads = 0;
    while (++reads, Status() & 0x08) {}
    while (++reads, !(Status() & 0x08)) {}
    return reads;
  }
  static void WaitDisplay() {
    while (Status() & 0x01) {}
    while (!(Status() & 0x01)) {}
  }
  static inline pc::Ticks read_at = 0;
  static void SetDac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    pc::Out8(0x3C8, index);
    pc::Out8(0x3C9, r);
    pc::Out8(0x3C9, g);
    pc::Out8(0x3C9, b);
  }
  static uint32_t Pixel(const pc::vga::Frame& f, int x, int y) { return f.pixels[size_t(y) * f.width + x]; }
  static uint32_t Rgb6(int r, int g, int b) {
    auto eight = [](int v) { return uint32_t((v << 2) | (v >> 4)); };
    return eight(r) << 16 | eight(g) << 8 | eight(b);
  }
};

}  // namespace vga_test
