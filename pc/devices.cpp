#include "pc/devices.h"

#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/keyboard/keyboard.h"
#include "pc/mouse/mouse.h"
#include "pc/vga/vga.h"
#include "pc/xms/xms.h"
#include "pc/opl/opl.h"
#include "pc/dma/dma.h"
#include "pc/sb/sb.h"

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
      {"xms", xms::Init, xms::Shutdown},
      {"opl", opl::Init, opl::Shutdown},
      {"dma", dma::Init, dma::Shutdown},
      {"sb", sb::Init, sb::Shutdown},
  };
  return list;
}

}  // namespace pc
