// A private X server (Xvfb) for window tests, and the few Xlib and XTest calls the tests make on it. The
// libraries are loaded at run time so that only these tests depend on them.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/png_image.h"
#include "support/process.h"

namespace xtest {

struct Image : testsupport::Image {
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

class Display {
 public:
  Display() = default;
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Starts Xvfb on a free display number; false with a message when it cannot.
  bool Start(std::string& error);
  const std::string& Name() const { return name_; }

  // The top-level window with this title, once it is mapped (0 when none within the time).
  unsigned long FindWindow(const std::string& title, int timeout_ms);
  bool WindowSize(unsigned long window, int& width, int& height);
  // The window's WM_CLASS class, and the width of the first icon it gives in _NET_WM_ICON (0: none).
  std::string WindowClass(unsigned long window);
  // The top-level windows shown now.
  std::vector<unsigned long> TopWindows();
  int IconWidth(unsigned long window);
  std::optional<Image> Grab(unsigned long window);
  // Plays the window manager's part for full screen: WatchRoot before the requests come; the next one
  // for this window is true to enter full screen and false to leave it (nullopt when none came in time).
  void WatchRoot();
  std::optional<bool> NextFullscreenRequest(unsigned long window, int timeout_ms);
  void MoveResize(unsigned long window, int x, int y, int width, int height);
  // Asks the window to close, as a window manager's close button does.
  bool RequestClose(unsigned long window);
  // Gives the window the keyboard, then presses and releases keys by keysym name ("h", "Escape").
  void Focus(unsigned long window);
  bool Tap(const std::string& keysym, bool shift = false);
  bool TapCode(int keycode, bool shift = false);
  bool Press(const std::string& keysym, bool down);
  int KeycodeOf(const std::string& keysym);
  // Makes the key that normally types `key_keysym` type `new_keysym` instead, as another layout would;
  // returns that key's code (0 when it cannot).
  int Remap(const std::string& key_keysym, const std::string& new_keysym);

 private:
  bool Load(std::string& error);
  std::unique_ptr<testsupport::Child> server_;
  std::string name_;
  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  void* display_ = nullptr;
};

}  // namespace xtest
