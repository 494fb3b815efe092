// How the desktop knows the window: its class (the desktop entry's StartupWMClass, so that the taskbar
// groups it under the entry and shows the entry's icon) and its own icon, for desktops that take it from
// the window.
#pragma once
#include <SDL.h>

namespace frontends::window {

constexpr const char* kWindowClass = "zebrolux";

// Before SDL's video starts: the class every window of SDL's X11 and Wayland drivers then gets.
void NameWindowClass();

// The icon: a zebra-striped Z on the magazine's blue.
void SetWindowIcon(SDL_Window* window);

}  // namespace frontends::window
