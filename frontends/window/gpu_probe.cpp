#include "frontends/window/gpu_probe.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace frontends::window {
namespace {

bool HasRenderNode() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
  }
  return false;
}

// SDL opened Xlib for itself; its extension query is found in the library already loaded, never
// loading one.
bool XServerRendersDirect(void* display) {
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!xlib) return true;  // cannot ask: leave it to the renderer's own check
  using Query = int (*)(void*, const char*, int*, int*, int*);
  auto query = reinterpret_cast<Query>(dlsym(xlib, "XQueryExtension"));
  bool direct = true;
  if (query) {
    int opcode = 0, event = 0, error = 0;
    direct = query(display, "DRI3", &opcode, &event, &error) || query(display, "DRI2", &opcode, &event, &error);
  }
  dlclose(xlib);
  return direct;
}

}  // namespace

bool DisplayMayHaveGpu(SDL_Window* window) {
  if (!HasRenderNode()) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    return XServerRendersDirect(info.info.x11.display);
  return true;
}

}  // namespace frontends::window
