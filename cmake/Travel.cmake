# An issue travels as one file and must start on any x86-64 Linux with a C library as new as the build
# machine's: the engine links in everything but the C library, and finds the window's SDL at run time
# (frontends/window/sdl_library.cpp), since Debian's static SDL links X11, Wayland and ALSA directly.

# SDL's headers only; its library is opened when a window is asked for.
add_library(zeb_sdl_headers INTERFACE)
target_include_directories(zeb_sdl_headers INTERFACE ${SDL2_INCLUDE_DIRS})
target_compile_options(zeb_sdl_headers INTERFACE ${SDL2_CFLAGS_OTHER})

# Screenshots are PNG files the engine lays out itself (frontends/png): of the libraries only zlib's
# compression goes in.
find_library(ZEB_Z_ARCHIVE NAMES libz.a REQUIRED)
add_library(zeb_png_linked_in INTERFACE)
target_link_libraries(zeb_png_linked_in INTERFACE ${ZEB_Z_ARCHIVE})

# The terminal a child program writes to is drawn by libvterm, linked in: it needs nothing but the C library.
find_library(ZEB_VTERM_ARCHIVE NAMES libvterm.a REQUIRED)
find_path(ZEB_VTERM_INCLUDE_DIR vterm.h REQUIRED)
add_library(zeb_vterm_linked_in INTERFACE)
target_include_directories(zeb_vterm_linked_in INTERFACE ${ZEB_VTERM_INCLUDE_DIR})
target_link_libraries(zeb_vterm_linked_in INTERFACE ${ZEB_VTERM_ARCHIVE})

# dlopen is in the C library itself from glibc 2.34; older ones keep it in libdl.
include(CheckSymbolExists)
check_symbol_exists(dlopen dlfcn.h ZEB_DLOPEN_IN_LIBC)
set(ZEB_DLOPEN_LIBS)
if(NOT ZEB_DLOPEN_IN_LIBC)
  set(ZEB_DLOPEN_LIBS ${CMAKE_DL_LIBS})
endif()

# The C++ runtime and the compiler's support library go inside the executable, so that ldd names only the
# C library, the maths library and the loader.
function(zeb_travelling_executable target)
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
endfunction()

# The size an issue carries beyond its bank: unused functions of the engine and of the libraries linked in
# are left out.
add_compile_options(-ffunction-sections -fdata-sections)
