// The engine's GIF decoder on any bytes, on one booted virtual PC: it decodes or reports, and touches no
// memory outside the machine's.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "program/common/dos_memory.h"
#include "program/bank/stage.h"
#include "program/display/display.h"
#include "pc/core/machine.h"
#include "pc/runtime/files.h"
#include "program/pictures/pictures.h"
#include "program/shell/shell.h"

namespace {

const std::string& InputPath() {
  static const std::string path = "/tmp/zeb-fuzz-gif-" + std::to_string(::getpid()) + ".gif";
  return path;
}

void BootOnce() {
  static bool booted = [] {
    pc::Boot(pc::MachineConfig{}, pc::BootInfo{});
    WorkBuffer = DosAlloc(4096);
    DisplayInit();
    return true;
  }();
  (void)booted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BootOnce();
  {
    std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  pc::rt::File file;
  if (!pc::rt::Reset(file, InputPath(), pc::rt::FileMode::kReadOnly)) return 0;
  uint8_t result = DecodeGif(file, uint32_t(size), WorkBuffer, GifPaletteBlack);
  pc::rt::Close(file);
  if (result != GifOk && result != GifBadFormat && result != GifBadSize && result != GifReadError && result != GifEmpty)
    __builtin_trap();
  return 0;
}
