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
namespace {
std::unique_ptr<State> state = std::make_unique<State>();
}  // namespace

State* current_state = state.get();

bool MonoAdapter() { return Config().video == Adapter::kVgaMono; }
}  // namespace detail

void Init() {
  using namespace detail;
  ForgetWindow();
  state = std::make_unique<State>();
  current_state = state.get();
  SetVideoWriter(WriteThroughCard);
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
  UnregisterAdapterPorts();
  SetVector(0x10, nullptr);
}

}  // namespace pc::vga
