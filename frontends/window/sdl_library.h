// The window's display and sound library, opened at run time rather than at load time: an issue then
// starts on a machine without SDL (and reads in the terminal), and the window code keeps calling SDL by
// its own names, which sdl_library.cpp forwards.
#pragma once
#include <string>

namespace frontends::window {

// Opens libSDL2-2.0.so.0 the first time; false with a one-line reason when it is not installed.
bool LoadSdl(std::string& error);

}  // namespace frontends::window
