// The adapter's start and stop: ports, the video BIOS vector, the ROM fonts, the beam, and mode 3 as
// the power-on BIOS leaves it.
#include "pc/chips/vga/vga.h"

#include <memory>

#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/chips/vga/vga_state.h"

namespace pc::vga {
namespace detail {
State state_record;

bool MonoAdapter() { return Config().video == Adapter::kVgaMono; }
}  // namespace detail

void Init() {
  using namespace detail;
  ForgetWindow();
  // The display version only moves on, across reboots too: a front end that kept one from before must
  // not take the new machine's first picture for the one it drew.
  uint64_t version = state_record.seen.version;
  std::destroy_at(&state_record);
  std::construct_at(&state_record);
  state_record.seen.version = version;
  SetVideoWriter(WriteThroughCard, WriteRunThroughCard, FillThroughCard);
  SetVideoHold(HoldWindow);
  RegisterAdapterPorts();
  CopyRomFonts();
  InstallVideoBios();
  BiosSetMode(0x03);
  S().shown_dac = S().dac.rgb;
  StartTiming();
}

void Shutdown() {
  using namespace detail;
  StopTiming();
  ForgetWindow();
  SetVideoWriter(nullptr);
  SetVideoHold(nullptr);
  UnregisterAdapterPorts();
  SetVector(0x10, nullptr);
}

}  // namespace pc::vga
