// The window's sleep: the machine's pacing waits here, and a key, a click or any other word from the
// display ends the wait at once instead of at the next pacing step. Only the X11 connection can be
// watched; any other display sleeps the whole wait and is heard at the next look.
#pragma once
#include <SDL.h>

#include <cstdint>

namespace frontends::window {

class InputWait {
 public:
  void Attach(SDL_Window* window);  // finds the window's display connection
  // Sleeps up to wait_us, less when the display sends something first.
  void Wait(uint64_t wait_us);
  // Whether the display may have sent something since the events were last read: they need reading.
  bool InputWaiting();
  void EventsRead() { heard_ = false; }
  bool Watching() const { return display_ != nullptr; }

 private:
  void* display_ = nullptr;  // the X11 Display
  int fd_ = -1;
  bool heard_ = false;
};

}  // namespace frontends::window
