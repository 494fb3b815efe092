// A booted machine with the keyboard, BIOS, console and mouse, and small helpers to drive them.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "pc/core/clock.h"
#include "pc/core/interrupts.h"
#include "pc/chips/keyboard/keyboard.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/core/pic.h"
#include "pc/core/ports.h"
#include "support/booted_machine.h"

namespace pc_input_test {

class Machine : public ::testing::Test {
 protected:
  void SetUp() override { Boot(pc::MachineConfig{}, pc::BootInfo{}); }
  void TearDown() override { pc::Shutdown(); }

  virtual void Boot(const pc::MachineConfig& config, const pc::BootInfo& info) {
    testsupport::BootMachine(config, info);
  }

  static pc::keyboard::Key K(const char* name) {
    auto key = pc::keyboard::KeyByName(name);
    EXPECT_TRUE(key.has_value()) << name;
    return key.value_or(pc::keyboard::Key{});
  }
  // Press and release, with time for every byte to reach the BIOS.
  static void Tap(const char* name) {
    pc::keyboard::Down(K(name));
    pc::PassTime(pc::TicksFromMs(10));
    pc::keyboard::Up(K(name));
    pc::PassTime(pc::TicksFromMs(10));
  }
  static pc::Regs Int16(uint8_t ah) {
    pc::Regs r;
    r.ah = ah;
    pc::Int(0x16, r);
    return r;
  }
  // Every key waiting in the BIOS buffer, as function 10h reads them.
  static std::vector<uint16_t> DrainKeys() {
    std::vector<uint16_t> keys;
    while (!Int16(0x11).zf) keys.push_back(Int16(0x10).ax);
    return keys;
  }
};

}  // namespace pc_input_test
