#include "frontends/window/input_wait.h"

#include <SDL_syswm.h>
#include <errno.h>
#include <poll.h>
#include <time.h>

#include <chrono>
#include <thread>

namespace frontends::window {

void InputWait::Attach(SDL_Window* window) {
  display_ = nullptr;
  fd_ = -1;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  display_ = info.info.x11.display;
  fd_ = ConnectionNumber(info.info.x11.display);
}

bool InputWait::InputWaiting() {
  // Events Xlib read while waiting for a reply (a present's sync) sit in its queue, not on the socket.
  if (display_ && QLength(static_cast<Display*>(display_)) > 0) heard_ = true;
  return heard_;
}

void InputWait::Wait(uint64_t wait_us) {
  if (!display_) {
    std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
    return;
  }
  if (InputWaiting()) return;
  pollfd watch{fd_, POLLIN, 0};
  timespec limit{time_t(wait_us / 1000000), long(wait_us % 1000000) * 1000};
  // A signal (the reader's Ctrl+C) ends the wait too: the next look at the events sees it.
  int ready = ::ppoll(&watch, 1, &limit, nullptr);
  if (ready != 0) heard_ = true;
}

}  // namespace frontends::window
