#include "pc/core/devices.h"

#include "pc/core/pic.h"
#include "pc/chips/pit.h"
#include "pc/firmware/bios/bios.h"
#include "pc/firmware/dos/dos.h"
#include "pc/chips/keyboard/keyboard.h"
#include "pc/firmware/mouse/mouse.h"
#include "pc/chips/vga/vga.h"
#include "pc/firmware/xms/xms.h"
#include "pc/runtime/startup.h"
#include "pc/chips/opl/opl.h"
#include "pc/chips/dma/dma.h"
#include "pc/chips/sb/sb.h"

namespace pc {

const std::vector<Device>& DeviceList() {
  // Order matters: the interrupt controller and timer first, the BIOS and DOS services after the hardware
  // they use.
  static const std::vector<Device> list = {
      {"pic", pic::Init, pic::Shutdown},
      {"pit", pit::Init, pit::Shutdown},
      {"vga", vga::Init, vga::Shutdown},
      {"keyboard", keyboard::Init, keyboard::Shutdown},
      {"bios", bios::Init, bios::Shutdown},
      {"mouse", mouse::Init, mouse::Shutdown},
      {"dos", dos::Init, dos::Shutdown},
      // The language runtime starts as DOS hands the loaded program its entry.
      {"runtime", rt::detail::StartUp, rt::detail::Shutdown},
      {"xms", xms::Init, xms::Shutdown},
      {"opl", opl::Init, opl::Shutdown},
      {"dma", dma::Init, dma::Shutdown},
      {"sb", sb::Init, sb::Shutdown},
  };
  return list;
}

}  // namespace pc
