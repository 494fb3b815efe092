// Whether the display can have a graphics card draw for the window, asked before any OpenGL is loaded:
// loading it only to find a software rasteriser behind it costs the window most of its memory.
#pragma once

struct SDL_Window;

namespace frontends::window {

// False where no renderer can reach a card: no render node on the machine, or an X server that offers
// no direct rendering (a virtual frame buffer, a display across the network).
bool DisplayMayHaveGpu(SDL_Window* window);

}  // namespace frontends::window
