// The machine's devices, started in list order at boot and stopped in reverse.
#pragma once
#include <vector>

namespace pc {

struct Device {
  const char* name;
  void (*init)();
  void (*shutdown)();
};

const std::vector<Device>& DeviceList();

}  // namespace pc
