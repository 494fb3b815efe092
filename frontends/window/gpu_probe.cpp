#include "frontends/window/gpu_probe.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dirent.h>
#include <dlfcn.h>

#include <cstring>

namespace frontends::window {
namespace {

bool HasRenderNode() {
  DIR* dri = opendir("/dev/dri");
  if (!dri) return false;
  bool found = false;
  while (dirent* entry = readdir(dri)) {
    if (std::strncmp(entry->d_name, "renderD", 7) == 0 || std::strncmp(entry->d_name, "card", 4) == 0) found = true;
  }
  closedir(dri);
  return found;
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
