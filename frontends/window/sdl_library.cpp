#include "frontends/window/sdl_library.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace frontends::window {
namespace {

constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// Every SDL function the window uses: return type, name, parameters, arguments, and what the call gives
// when SDL could not be opened (the window never gets that far, but a stray call must not crash).
// A new SDL call in the window needs its line here.
#define ZEB_SDL_FUNCTIONS(X)                                                                                         \
  X(int, SDL_Init, (Uint32 flags), (flags), -1)                                                                      \
  X(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)                                                             \
  X(void, SDL_QuitSubSystem, (Uint32 flags), (flags), void())                                                        \
  X(Uint32, SDL_WasInit, (Uint32 flags), (flags), 0)                                                                 \
  X(void, SDL_Quit, (void), (), void())                                                                              \
  X(const char*, SDL_GetError, (void), (), "SDL2 is not loaded")                                                     \
  X(char*, SDL_getenv, (const char* name), (name), nullptr)                                                          \
  X(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)                          \
  X(Uint32, SDL_GetTicks, (void), (), 0)                                                                             \
  X(Uint64, SDL_GetPerformanceCounter, (void), (), 0)                                                                \
  X(Uint64, SDL_GetPerformanceFrequency, (void), (), 1)                                                              \
  X(void, SDL_Delay, (Uint32 ms), (ms), void())                                                                      \
  /* video drivers and displays */                                                                                   \
  X(int, SDL_GetNumVideoDrivers, (void), (), 0)                                                                      \
  X(const char*, SDL_GetVideoDriver, (int index), (index), "")                                                       \
  X(const char*, SDL_GetCurrentVideoDriver, (void), (), "")                                                          \
  X(int, SDL_GetDisplayBounds, (int index, SDL_Rect* rect), (index, rect), -1)                                       \
  X(int, SDL_GetDisplayUsableBounds, (int index, SDL_Rect* rect), (index, rect), -1)                                 \
  /* the window */                                                                                                   \
  X(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),                    \
    (title, x, y, w, h, flags), nullptr)                                                                             \
  X(void, SDL_DestroyWindow, (SDL_Window * window), (window), void())                                                \
  X(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window), 0)                                                  \
  X(Uint32, SDL_GetWindowID, (SDL_Window * window), (window), 0)                                                     \
  X(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h), void())                          \
  X(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h), void())                            \
  X(void, SDL_SetWindowMinimumSize, (SDL_Window * window, int w, int h), (window, w, h), void())                     \
  X(void, SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title), void())                     \
  X(void, SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface * icon), (window, icon), void())                      \
  X(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,                                                                \
    (void* pixels, int width, int height, int depth, int pitch, Uint32 format),                                      \
    (pixels, width, height, depth, pitch, format), nullptr)                                                          \
  X(void, SDL_FreeSurface, (SDL_Surface * surface), (surface), void())                                               \
  X(int, SDL_ShowSimpleMessageBox, (Uint32 flags, const char* title, const char* message, SDL_Window* window),       \
    (flags, title, message, window), -1)                                                                             \
  X(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags), -1)                          \
  /* drawing */                                                                                                      \
  X(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags), (window, index, flags),       \
    nullptr)                                                                                                         \
  X(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer), void())                                        \
  X(int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo * info), (renderer, info), -1)              \
  X(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h), (renderer, w, h), -1)                 \
  X(SDL_bool, SDL_RenderTargetSupported, (SDL_Renderer * renderer), (renderer), SDL_FALSE)                           \
  X(int, SDL_SetRenderTarget, (SDL_Renderer * renderer, SDL_Texture * texture), (renderer, texture), -1)             \
  X(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),                      \
    (renderer, r, g, b, a), -1)                                                                                      \
  X(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), -1)                                                 \
  X(int, SDL_RenderSetViewport, (SDL_Renderer * renderer, const SDL_Rect* rect), (renderer, rect), -1)               \
  X(int, SDL_RenderFillRect, (SDL_Renderer * renderer, const SDL_Rect* rect), (renderer, rect), -1)                  \
  X(int, SDL_RenderSetClipRect, (SDL_Renderer * renderer, const SDL_Rect* rect), (renderer, rect), -1)               \
  X(void*, SDL_GL_GetProcAddress, (const char* proc), (proc), nullptr)                                               \
  X(int, SDL_RenderDrawRect, (SDL_Renderer * renderer, const SDL_Rect* rect), (renderer, rect), -1)                  \
  X(int, SDL_RenderCopy, (SDL_Renderer * renderer, SDL_Texture * texture, const SDL_Rect* from, const SDL_Rect* to), \
    (renderer, texture, from, to), -1)                                                                               \
  X(int, SDL_RenderReadPixels,                                                                                       \
    (SDL_Renderer * renderer, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch),                         \
    (renderer, rect, format, pixels, pitch), -1)                                                                     \
  X(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer), void())                                          \
  X(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),             \
    (renderer, format, access, w, h), nullptr)                                                                       \
  X(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture), void())                                            \
  X(int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode mode), (texture, mode), -1)                  \
  X(int, SDL_SetTextureBlendMode, (SDL_Texture * texture, SDL_BlendMode mode), (texture, mode), -1)                  \
  X(int, SDL_UpdateTexture, (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),            \
    (texture, rect, pixels, pitch), -1)                                                                              \
  X(int, SDL_LockTexture, (SDL_Texture * texture, const SDL_Rect* rect, void** pixels, int* pitch),                  \
    (texture, rect, pixels, pitch), -1)                                                                              \
  X(void, SDL_UnlockTexture, (SDL_Texture * texture), (texture), void())                                             \
  X(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window), nullptr)                                    \
  X(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window), -1)                                               \
  X(int, SDL_UpdateWindowSurfaceRects, (SDL_Window * window, const SDL_Rect* rects, int count),                      \
    (window, rects, count), -1)                                                                                      \
  X(int, SDL_LockSurface, (SDL_Surface * surface), (surface), -1)                                                    \
  X(void, SDL_UnlockSurface, (SDL_Surface * surface), (surface), void())                                             \
  X(int, SDL_FillRect, (SDL_Surface * surface, const SDL_Rect* rect, Uint32 colour), (surface, rect, colour), -1)    \
  /* input */                                                                                                        \
  X(int, SDL_PollEvent, (SDL_Event * event), (event), 0)                                                             \
  X(void, SDL_PumpEvents, (void), (), void())                                                                        \
  X(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo * info), (window, info), SDL_FALSE)           \
  X(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout), 0)                                \
  X(void, SDL_StartTextInput, (void), (), void())                                                                    \
  X(void, SDL_StopTextInput, (void), (), void())                                                                     \
  X(int, SDL_ShowCursor, (int toggle), (toggle), -1)                                                                 \
  X(int, SDL_SetRelativeMouseMode, (SDL_bool on), (on), -1)                                                          \
  X(SDL_Keymod, SDL_GetModState, (void), (), KMOD_NONE)                                                              \
  X(const char*, SDL_GetScancodeName, (SDL_Scancode scancode), (scancode), "")                                       \
  /* sound */                                                                                                        \
  X(SDL_AudioDeviceID, SDL_OpenAudioDevice,                                                                          \
    (const char* device, int capture, const SDL_AudioSpec* want, SDL_AudioSpec* have, int changes),                  \
    (device, capture, want, have, changes), 0)                                                                       \
  X(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID device, int pause), (device, pause), void())                      \
  X(void, SDL_LockAudioDevice, (SDL_AudioDeviceID device), (device), void())                                         \
  X(void, SDL_UnlockAudioDevice, (SDL_AudioDeviceID device), (device), void())                                       \
  X(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID device), (device), void())

struct Functions {
#define ZEB_SDL_POINTER(R, name, params, args, fallback) decltype(&::name) name = nullptr;
  ZEB_SDL_FUNCTIONS(ZEB_SDL_POINTER)
#undef ZEB_SDL_POINTER
  std::string error;  // why SDL is not there; empty once it is
};

Functions OpenSdl() {
  Functions f;
  void* library = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    f.error = std::string("SDL2 is not installed: ") + (why ? why : kSdlLibrary);
    return f;
  }
  // A function an older SDL lacks stays empty and answers as a failed call; without SDL_Init it is no SDL.
#define ZEB_SDL_LOOKUP(R, name, params, args, fallback) \
  f.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));
  ZEB_SDL_FUNCTIONS(ZEB_SDL_LOOKUP)
#undef ZEB_SDL_LOOKUP
  if (!f.SDL_Init || !f.SDL_CreateWindow) {
    f = Functions{};
    f.error = std::string(kSdlLibrary) + " is not a usable SDL2";
  }
  return f;
}

const Functions& Sdl() {
  static const Functions functions = OpenSdl();
  return functions;
}

}  // namespace

bool LoadSdl(std::string& error) {
  error = Sdl().error;
  return error.empty();
}

}  // namespace frontends::window

#define ZEB_SDL_FORWARD(R, name, params, args, fallback) \
  extern "C" R name params {                             \
    const auto call = frontends::window::Sdl().name;     \
    if (!call) return fallback;                          \
    return call args;                                    \
  }
ZEB_SDL_FUNCTIONS(ZEB_SDL_FORWARD)
#undef ZEB_SDL_FORWARD
