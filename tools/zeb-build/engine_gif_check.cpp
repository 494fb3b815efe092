#include "program/common/dos_memory.h"
#include "tools/zeb-build/engine_gif_check.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "program/bank/stage.h"
#include "program/display/display.h"
#include "pc/core/machine.h"
#include "pc/runtime/files.h"
#include "program/pictures/pictures.h"
#include "program/shell/shell.h"

namespace zebbuild {
namespace fs = std::filesystem;

std::string EngineGifProblem(const std::vector<uint8_t>& gif) {
  static int checks = 0;
  fs::path path = fs::temp_directory_path() /
                  ("zeb-build-gif-" + std::to_string(::getpid()) + "-" + std::to_string(++checks) + ".gif");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(gif.data()), std::streamsize(gif.size()));
    if (!out) return "it could not be written to a scratch file for checking";
  }
  pc::Boot(pc::MachineConfig{}, pc::BootInfo{});
  WorkBuffer = DosAlloc(4096);
  uint8_t result = GifReadError;
  if (!WorkBuffer.IsNull()) {
    DisplayInit();
    pc::rt::File file;
    if (pc::rt::Reset(file, path.string(), pc::rt::FileMode::kReadOnly)) {
      result = DecodeGif(file, uint32_t(gif.size()), WorkBuffer, GifPaletteBlack);
      pc::rt::Close(file);
    }
  }
  pc::Shutdown();
  std::error_code ignored;
  fs::remove(path, ignored);
  switch (result) {
    case GifOk: return {};
    case GifBadFormat:
      return "the engine reads only non-interlaced GIFs with a global colour table, the image right behind it";
    case GifBadSize: return "the engine shows pictures of 320x200, 320x240 or 640x480 pixels only";
    case GifEmpty: return "it is empty";
    default: return "its image data is damaged or ends early (the engine's decoder stops on it)";
  }
}

}  // namespace zebbuild
