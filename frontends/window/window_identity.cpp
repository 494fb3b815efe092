/*
 * Gives the program its desktop class and draws its icon pixel by pixel in memory. NameWindowClass
 * works through environment variables and an SDL hint, SetWindowIcon on a window that already
 * exists.
 */
#include "frontends/window/window_identity.h"

#include <cstdlib>
#include <vector>

#include "frontends/window/sdl_library.h"

namespace frontends::window {
namespace {
constexpr int kIconSize = 32;
}

void NameWindowClass() {
  // A class the reader set for their own desktop stands.
  setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
  SDL_SetHint(SDL_HINT_APP_NAME, "Zebrolux");
}

void SetWindowIcon(SDL_Window* window) {
  std::vector<uint32_t> pixels(kIconSize * kIconSize);
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      bool border = x < 2 || y < 2 || x >= kIconSize - 2 || y >= kIconSize - 2;
      // The Z: the top and bottom bars and the diagonal between them.
      bool bar = (y >= 5 && y < 10) || (y >= 22 && y < 27);
      // The diagonal's middle column moves left going down: row 10 gives 26 - 100 / 21 = 22, row
      // 21 gives 26 - 320 / 21 = 11.
      int diagonal = 26 - (y - 5) * 20 / 21;
      bool stroke = x >= 5 && x < 27 && (bar || (y >= 10 && y < 22 && x >= diagonal - 3 && x <= diagonal + 2));
      bool stripe = ((x + y) / 3) % 2 == 0;
      uint32_t colour = border ? 0xFF000055u : stroke ? (stripe ? 0xFFFFFFFFu : 0xFF101010u) : 0xFF0000AAu;
      pixels[size_t(y) * kIconSize + x] = colour;
    }
  }
  // The surface borrows the vector's memory, so pixels must outlive it; SDL_SetWindowIcon takes
  // its own copy.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSize, kIconSize, 32, kIconSize * 4,
                                                         SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace frontends::window
