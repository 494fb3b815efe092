#include "x_display.h"

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// Types and constants only; every call goes through the pointers loaded below.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xtest {
namespace {

struct Api {
  decltype(&XOpenDisplay) OpenDisplay = nullptr;
  decltype(&XCloseDisplay) CloseDisplay = nullptr;
  decltype(&XDefaultRootWindow) RootWindowOf = nullptr;
  decltype(&XQueryTree) QueryTree = nullptr;
  decltype(&XFetchName) FetchName = nullptr;
  decltype(&XFree) Free = nullptr;
  decltype(&XGetWindowAttributes) GetWindowAttributes = nullptr;
  decltype(&XGetImage) GetImage = nullptr;
  decltype(&XStringToKeysym) StringToKeysym = nullptr;
  decltype(&XKeysymToKeycode) KeysymToKeycode = nullptr;
  decltype(&XSetInputFocus) SetInputFocus = nullptr;
  decltype(&XWarpPointer) WarpPointer = nullptr;
  decltype(&XSync) Sync = nullptr;
  decltype(&XChangeKeyboardMapping) ChangeKeyboardMapping = nullptr;
  decltype(&XSetErrorHandler) SetErrorHandler = nullptr;
  decltype(&XInternAtom) InternAtom = nullptr;
  decltype(&XSendEvent) SendEvent = nullptr;
  decltype(&XSelectInput) SelectInput = nullptr;
  decltype(&XPending) Pending = nullptr;
  decltype(&XNextEvent) NextEvent = nullptr;
  decltype(&XMoveResizeWindow) MoveResizeWindow = nullptr;
  decltype(&XGetClassHint) GetClassHint = nullptr;
  decltype(&XGetWindowProperty) GetWindowProperty = nullptr;
  int (*TestFakeKeyEvent)(::Display*, unsigned int, Bool, unsigned long) = nullptr;
};
Api api;

int IgnoreErrors(::Display*, XErrorEvent*) { return 0; }

template <typename F>
bool Bind(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

::Display* D(void* d) { return static_cast<::Display*>(d); }

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

bool Display::Load(std::string& error) {
  if (!x11_) x11_ = dlopen("libX11.so.6", RTLD_NOW);
  if (!xtst_) xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
  if (!x11_ || !xtst_) {
    error = std::string("cannot load libX11/libXtst: ") + dlerror();
    return false;
  }
  bool ok = Bind(x11_, "XOpenDisplay", api.OpenDisplay) && Bind(x11_, "XCloseDisplay", api.CloseDisplay) &&
            Bind(x11_, "XDefaultRootWindow", api.RootWindowOf) && Bind(x11_, "XQueryTree", api.QueryTree) &&
            Bind(x11_, "XFetchName", api.FetchName) && Bind(x11_, "XFree", api.Free) &&
            Bind(x11_, "XGetWindowAttributes", api.GetWindowAttributes) && Bind(x11_, "XGetImage", api.GetImage) &&
            Bind(x11_, "XStringToKeysym", api.StringToKeysym) && Bind(x11_, "XKeysymToKeycode", api.KeysymToKeycode) &&
            Bind(x11_, "XSetInputFocus", api.SetInputFocus) && Bind(x11_, "XWarpPointer", api.WarpPointer) &&
            Bind(x11_, "XSync", api.Sync) && Bind(x11_, "XChangeKeyboardMapping", api.ChangeKeyboardMapping) &&
            Bind(x11_, "XSetErrorHandler", api.SetErrorHandler) && Bind(x11_, "XInternAtom", api.InternAtom) &&
            Bind(x11_, "XSendEvent", api.SendEvent) && Bind(x11_, "XSelectInput", api.SelectInput) &&
            Bind(x11_, "XPending", api.Pending) && Bind(x11_, "XNextEvent", api.NextEvent) &&
            Bind(x11_, "XMoveResizeWindow", api.MoveResizeWindow) && Bind(x11_, "XGetClassHint", api.GetClassHint) &&
            Bind(x11_, "XGetWindowProperty", api.GetWindowProperty) &&
            Bind(xtst_, "XTestFakeKeyEvent", api.TestFakeKeyEvent);
  if (!ok) error = "libX11 or libXtst lacks a function the test needs";
  return ok;
}

bool Display::Start(std::string& error) {
  if (!OnPath("Xvfb")) {
    error = "Xvfb is not installed: the window tests need the Debian package xvfb (the README installs it)";
    return false;
  }
  if (!Load(error)) return false;
  api.SetErrorHandler(IgnoreErrors);
  // Xvfb picks a free display number itself and tells it through a pipe, so that tests running side by
  // side never meet on one server.
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    error = "cannot make a pipe for Xvfb";
    return false;
  }
  // The server inherits the pipe's writing end.
  server_ = std::make_unique<testsupport::Child>(
      "Xvfb", std::vector<std::string>{"-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", "1280x1024x24",
                                       "-nolisten", "tcp"});
  close(pipe_fds[1]);
  std::string number;
  for (;;) {
    pollfd p{pipe_fds[0], POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    char c;
    if (read(pipe_fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(pipe_fds[0]);
  if (!number.empty()) {
    name_ = ":" + number;
    for (int i = 0; i < 100 && !display_; ++i) {
      display_ = api.OpenDisplay(name_.c_str());
      if (!display_) Sleep(50);
    }
    if (display_) return true;
  }
  error = number.empty() ? "Xvfb did not start" : "cannot connect to Xvfb on " + name_;
  return false;
}

Display::~Display() {
  if (display_) api.CloseDisplay(D(display_));
  // Asked to end, the server takes its lock file and socket with it.
  if (server_) {
    server_->Signal(SIGTERM);
    server_->Wait(std::chrono::seconds(10));
  }
}

unsigned long Display::FindWindow(const std::string& title, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    Window root = api.RootWindowOf(D(display_)), parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (api.QueryTree(D(display_), root, &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (api.FetchName(D(display_), children[i], &name) && name) {
          if (title == name && api.GetWindowAttributes(D(display_), children[i], &attributes) &&
              attributes.map_state == IsViewable)
            found = children[i];
          api.Free(name);
        }
      }
      if (children) api.Free(children);
    }
    if (found) return found;
    Sleep(50);
  }
  return 0;
}

std::vector<unsigned long> Display::TopWindows() {
  std::vector<unsigned long> out;
  Window root = api.RootWindowOf(D(display_)), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!api.QueryTree(D(display_), root, &root, &parent, &children, &count)) return out;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (api.GetWindowAttributes(D(display_), children[i], &attributes) && attributes.map_state == IsViewable)
      out.push_back(children[i]);
  }
  if (children) api.Free(children);
  return out;
}

std::string Display::WindowClass(unsigned long window) {
  XClassHint hint{};
  if (!api.GetClassHint(D(display_), window, &hint)) return {};
  std::string out = hint.res_class ? hint.res_class : "";
  if (hint.res_name) api.Free(hint.res_name);
  if (hint.res_class) api.Free(hint.res_class);
  return out;
}

int Display::IconWidth(unsigned long window) {
  Atom icon = api.InternAtom(D(display_), "_NET_WM_ICON", False), type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (api.GetWindowProperty(D(display_), window, icon, 0, 2, False, AnyPropertyType, &type, &format, &count, &after,
                            &data) != Success ||
      !data)
    return 0;
  int width = count >= 1 && format == 32 ? int(reinterpret_cast<unsigned long*>(data)[0]) : 0;
  api.Free(data);
  return width;
}

bool Display::WindowSize(unsigned long window, int& width, int& height) {
  XWindowAttributes attributes{};
  if (!api.GetWindowAttributes(D(display_), window, &attributes)) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

std::optional<Image> Display::Grab(unsigned long window) {
  int width = 0, height = 0;
  if (!WindowSize(window, width, height)) return std::nullopt;
  XImage* image = api.GetImage(D(display_), window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  Image out;
  out.width = width;
  out.height = height;
  out.pixels.resize(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.pixels[size_t(y) * width + x] = uint32_t(image->f.get_pixel(image, x, y)) & 0xFFFFFF;
  image->f.destroy_image(image);
  return out;
}

void Display::WatchRoot() {
  api.SelectInput(D(display_), api.RootWindowOf(D(display_)), SubstructureNotifyMask);
  api.Sync(D(display_), False);
}

std::optional<bool> Display::NextFullscreenRequest(unsigned long window, int timeout_ms) {
  Atom state = api.InternAtom(D(display_), "_NET_WM_STATE", False);
  Atom fullscreen = api.InternAtom(D(display_), "_NET_WM_STATE_FULLSCREEN", False);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    while (api.Pending(D(display_)) > 0) {
      XEvent event{};
      api.NextEvent(D(display_), &event);
      if (event.type != ClientMessage || event.xclient.window != window || event.xclient.message_type != state)
        continue;
      if (Atom(event.xclient.data.l[1]) != fullscreen && Atom(event.xclient.data.l[2]) != fullscreen) continue;
      return event.xclient.data.l[0] != 0;  // 0 remove, 1 add (2, toggle, is not what a program should send)
    }
    Sleep(20);
  }
  return std::nullopt;
}

void Display::MoveResize(unsigned long window, int x, int y, int width, int height) {
  api.MoveResizeWindow(D(display_), window, x, y, unsigned(width), unsigned(height));
  api.Sync(D(display_), False);
}

bool Display::RequestClose(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = api.InternAtom(D(display_), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(api.InternAtom(D(display_), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  bool sent = api.SendEvent(D(display_), window, False, NoEventMask, &event) != 0;
  api.Sync(D(display_), False);
  return sent;
}

void Display::Focus(unsigned long window) {
  int width = 0, height = 0;
  WindowSize(window, width, height);
  api.WarpPointer(D(display_), 0, window, 0, 0, 0, 0, width / 2, height / 2);
  api.SetInputFocus(D(display_), window, RevertToParent, CurrentTime);
  api.Sync(D(display_), False);
}

int Display::KeycodeOf(const std::string& keysym) {
  KeySym sym = api.StringToKeysym(keysym.c_str());
  return sym == NoSymbol ? 0 : api.KeysymToKeycode(D(display_), sym);
}

bool Display::TapCode(int keycode, bool shift) {
  if (keycode == 0) return false;
  int shift_code = KeycodeOf("Shift_L");
  auto press = [&](int code, bool down) {
    api.TestFakeKeyEvent(D(display_), unsigned(code), down ? True : False, 0);
    api.Sync(D(display_), False);
  };
  if (shift) press(shift_code, true);
  press(keycode, true);
  Sleep(40);
  press(keycode, false);
  if (shift) press(shift_code, false);
  Sleep(40);
  return true;
}

bool Display::Press(const std::string& keysym, bool down) {
  int code = KeycodeOf(keysym);
  if (code == 0) return false;
  api.TestFakeKeyEvent(D(display_), unsigned(code), down ? True : False, 0);
  api.Sync(D(display_), False);
  return true;
}

bool Display::Tap(const std::string& keysym, bool shift) { return TapCode(KeycodeOf(keysym), shift); }

int Display::Remap(const std::string& key_keysym, const std::string& new_keysym) {
  int code = KeycodeOf(key_keysym);
  KeySym replacement = api.StringToKeysym(new_keysym.c_str());
  if (code == 0 || replacement == NoSymbol) return 0;
  KeySym both[2] = {replacement, replacement};
  api.ChangeKeyboardMapping(D(display_), code, 2, both, 1);
  api.Sync(D(display_), False);
  return code;
}

}  // namespace xtest
