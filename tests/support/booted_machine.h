// The machine a device or screen test runs on: booted one way everywhere, so a change to how the machine
// starts is made once, and a test names only what it changes (a --machine list, the boot information).
#pragma once
#include <gtest/gtest.h>

#include <string_view>

#include "pc/core/machine.h"
#include "pc/host/host.h"

namespace testsupport {

// A well-equipped PC, changed by a --machine list such as "xms=none,mouse=off".
inline pc::MachineConfig MachineWith(std::string_view machine_options) {
  pc::MachineConfig config;
  if (!machine_options.empty()) {
    auto error = pc::ApplyMachineOptions(config, machine_options);
    if (error) ADD_FAILURE() << "machine options \"" << machine_options << "\": " << *error;
  }
  return config;
}

inline void BootMachine(const pc::MachineConfig& config = {}, const pc::BootInfo& info = {}) { pc::Boot(config, info); }
inline void BootMachine(std::string_view machine_options, const pc::BootInfo& info = {}) {
  pc::Boot(MachineWith(machine_options), info);
}

// Booted before each test and shut down after it, with any host hooks a test set cleared.
class BootedMachine : public ::testing::Test {
 protected:
  void SetUp() override { BootMachine(); }
  void TearDown() override {
    pc::host::ClearHooks();
    pc::Shutdown();
  }
};

}  // namespace testsupport
