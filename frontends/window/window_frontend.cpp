// The reader's window: SDL2 video and events. The machine calls in at each vertical retrace; everything
// here happens inside that call, so the picture and the input stay in step with virtual time.
#include <SDL.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "frontends/frontend.h"
#include "frontends/terminal/host_text.h"
#include "frontends/window/audio_device.h"
#include "frontends/window/captures.h"
#include "frontends/window/key_feed.h"
#include "frontends/window/layout.h"
#include "frontends/window/mouse_overlay.h"
#include "frontends/window/scancodes.h"
#include "frontends/window/sdl_library.h"
#include "frontends/window/stop_signals.h"
#include "pc/clock.h"
#include "pc/keyboard/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse/mouse.h"
#include "pc/vga/vga.h"

namespace frontends {
namespace {

using WallClock = std::chrono::steady_clock;

// Fast speed runs hundreds of retraces a wall second; nobody sees more than the monitor shows.
constexpr auto kFastPresentEvery = std::chrono::milliseconds(16);
constexpr auto kPumpEvery = std::chrono::milliseconds(5);
constexpr int kRestingChanges = 12;  // changes in the last 64 retraces (a blinking cursor makes 8)
constexpr int kRestingRenderEvery = 4;  // then about 17 looks a second
constexpr auto kIdlePresentEvery = std::chrono::milliseconds(1000);
// The mouse driver's virtual screen is 640 wide; over the picture's width the mouse travels as many
// mickeys, so a text cell takes 8 at the driver's default ratio.
constexpr int kMickeysAcross = 640;
constexpr int kTextBaseW = 720, kTextBaseH = 540;
constexpr pc::keyboard::Key kBreak{0x46, true};

uint64_t WallMs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(WallClock::now().time_since_epoch()).count());
}

std::string TitleFor(const std::string& program_path) {
  std::string name = std::filesystem::path(program_path).filename().string();
  return name.empty() ? std::string("Zebrolux") : name;
}

// SDL falls back on drivers that draw nowhere a reader can see; those only when asked for by name.
bool StartVideo(std::string& error) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked && *asked) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = SDL_GetError();
    return false;
  }
  std::string tried;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    // Without a runtime directory there is no Wayland socket to find; asking only prints complaints.
    if (name == "wayland" && !SDL_getenv("XDG_RUNTIME_DIR")) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    tried += (tried.empty() ? "" : "; ") + name + ": " + SDL_GetError();
  }
  error = "no display found: " + (tried.empty() ? std::string("SDL has no video driver") : tried);
  return false;
}

class WindowFrontend final : public Frontend {
 public:
  explicit WindowFrontend(const Options& options)
      : options_(options),
        keys_([](pc::keyboard::Key key, std::optional<uint8_t> typed) { pc::keyboard::Down(key, typed); },
              [](pc::keyboard::Key key) { pc::keyboard::Up(key); }) {}
  ~WindowFrontend() override { Close(); }

  bool Open(std::string& error) override;
  void OnRetrace() override;
  void OnIdle() override;
  void OnOutput(int handle, std::string_view bytes) override;
  void Close() override;

 private:
  void PumpEvents();
  void HandleKey(const SDL_KeyboardEvent& event, bool down);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void ToggleFullscreen();
  bool RenderFrame();  // true when the picture differs from the one shown
  void Present();
  void UpdateTitle();

  Options options_;
  window::KeyFeed keys_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_texture_ = nullptr;   // the frame at its native size
  SDL_Texture* scaled_texture_ = nullptr;  // the frame enlarged by whole multiples, before the 4:3 step
  int frame_texture_w_ = 0, frame_texture_h_ = 0;
  int scaled_w_ = 0, scaled_h_ = 0;
  pc::vga::Frame frame_;
  std::vector<uint32_t> shown_pixels_;  // what the texture holds
  bool have_frame_ = false;
  bool stale_ = true;  // the window needs drawing whatever the frame does (shown, resized, uncovered)
  bool sdl_started_ = false;
  bool host_cursor_shown_ = true;
  bool stop_signal_seen_ = false;
  uint64_t retraces_ = 0;
  uint64_t change_history_ = ~uint64_t(0);  // one bit a retrace, newest lowest: the frame changed
  bool input_since_render_ = false;
  std::set<SDL_Scancode> swallowed_;  // keys whose press the machine never saw, so neither their release
  double mickey_x_ = 0, mickey_y_ = 0;
  std::string title_;
  terminal::HostText stdout_text_, stderr_text_;
  WallClock::time_point last_present_{}, last_pump_{}, last_look_{};
};

bool WindowFrontend::Open(std::string& error) {
  if (!window::LoadSdl(error)) return false;
  // Our own handlers, which give a hung program a way out that SDL's do not.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    SDL_Quit();
    return false;
  }
  sdl_started_ = true;
  if (!StartVideo(error)) {
    Close();
    return false;
  }

  int scale = options_.scale;
  if (scale <= 0) {
    SDL_Rect usable{0, 0, kTextBaseW, kTextBaseH};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    scale = window::LargestScale(kTextBaseW, kTextBaseH, usable.w, usable.h);
  }
  title_ = TitleFor(pc::Info().program_path);
  Uint32 flags = SDL_WINDOW_RESIZABLE | (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kTextBaseW * scale,
                             kTextBaseH * scale, flags);
  if (!window_) {
    error = SDL_GetError();
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kTextBaseW / 4, kTextBaseH / 4);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = SDL_GetError();
    Close();
    return false;
  }
  SDL_StartTextInput();
  window::CatchStopSignals();
  Present();
  if (options_.audio) OpenAudioDeviceOrSayWhy();
  return true;
}

void WindowFrontend::OnRetrace() {
  if (!window_) return;
  auto now = WallClock::now();
  bool real = pc::GetSpeed() == pc::Speed::kReal;
  if (real || now - last_pump_ >= kPumpEvery) PumpEvents();
  if (!real && now - last_look_ < kFastPresentEvery) return;
  last_look_ = now;
  // A picture that has not changed is not drawn again, and one that has stood still for a while is
  // looked at less often until it moves or the reader does something: an idle reader's machine idles.
  // A blinking cursor alone does not count as movement.
  ++retraces_;
  bool resting = std::popcount(change_history_) <= kRestingChanges && !input_since_render_;
  change_history_ <<= 1;
  if (resting && retraces_ % kRestingRenderEvery != 0 && !stale_) return;
  input_since_render_ = false;
  bool changed = RenderFrame();
  if (changed) change_history_ |= 1;
  if (changed || stale_) Present();
}

void WindowFrontend::OnIdle() {
  if (!window_) return;
  PumpEvents();
  if (stale_ || WallClock::now() - last_present_ >= kIdlePresentEvery) Present();
}

void WindowFrontend::OnOutput(int handle, std::string_view bytes) {
  std::FILE* to = handle == 2 ? stderr : stdout;
  std::string utf8 = (handle == 2 ? stderr_text_ : stdout_text_).Convert(bytes);
  std::fwrite(utf8.data(), 1, utf8.size(), to);
  std::fflush(to);
}

void WindowFrontend::Close() {
  window::ReleaseStopSignals();
  for (auto [text, to] : {std::pair{&stdout_text_, stdout}, std::pair{&stderr_text_, stderr}}) {
    std::string rest = text->Finish();
    std::fwrite(rest.data(), 1, rest.size(), to);
    std::fflush(to);
  }
  if (scaled_texture_) SDL_DestroyTexture(scaled_texture_);
  if (frame_texture_) SDL_DestroyTexture(frame_texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  scaled_texture_ = frame_texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  window::StopSoundCapture();
  CloseAudioDevice();
  if (sdl_started_) SDL_Quit();
  sdl_started_ = false;
}

void WindowFrontend::PumpEvents() {
  last_pump_ = WallClock::now();
  if (int sig = window::PendingStopSignal(); sig != 0 && !stop_signal_seen_) {
    stop_signal_seen_ = true;
    pc::RequestQuit(128 + sig);
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        pc::RequestQuit(0);
        break;
      case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        input_since_render_ = true;
        HandleKey(event.key, event.type == SDL_KEYDOWN);
        break;
      case SDL_RENDER_DEVICE_RESET:
        // The renderer lost its textures with the device; they are made again at the next frame.
        frame_texture_ = scaled_texture_ = nullptr;
        frame_texture_w_ = frame_texture_h_ = scaled_w_ = scaled_h_ = 0;
        have_frame_ = false;
        stale_ = true;
        break;
      case SDL_TEXTINPUT:
        keys_.Text(event.text.text);
        break;
      case SDL_MOUSEMOTION: {
        input_since_render_ = true;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        window::Rect place =
            window::FitFrame(frame_.width ? frame_.width : 720, frame_.height ? frame_.height : 400, w, h);
        // One mickey per (picture width / 640) window pixels, the same in both directions, as a real
        // mouse counts the same per inch either way.
        double per_pixel = place.w > 0 ? double(kMickeysAcross) / place.w : 1.0;
        mickey_x_ += event.motion.xrel * per_pixel;
        mickey_y_ += event.motion.yrel * per_pixel;
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        input_since_render_ = true;
        if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT) break;
        auto button = event.button.button == SDL_BUTTON_LEFT ? pc::mouse::Button::kLeft : pc::mouse::Button::kRight;
        if (event.type == SDL_MOUSEBUTTONDOWN)
          pc::mouse::Press(button);
        else
          pc::mouse::Release(button);
        break;
      }
      default:
        break;
    }
  }
  keys_.EndBatch(WallMs());
  int dx = int(mickey_x_), dy = int(mickey_y_);
  if (dx != 0 || dy != 0) {
    mickey_x_ -= dx;
    mickey_y_ -= dy;
    pc::mouse::Move(dx, dy);
  }
}

void WindowFrontend::HandleKey(const SDL_KeyboardEvent& event, bool down) {
  SDL_Scancode scancode = event.keysym.scancode;
  if (down && event.repeat) return;  // the keyboard repeats a held key itself, at the PC's own rate
  if (!down && swallowed_.erase(scancode)) return;
  bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
  if (down && enter && (event.keysym.mod & KMOD_ALT)) {
    swallowed_.insert(scancode);
    ToggleFullscreen();
    return;
  }
  // Ctrl+F5 and Ctrl+F6 are the host's, where PC emulators keep them: a screenshot, the sound capture.
  bool host_key = (event.keysym.mod & KMOD_CTRL) && (scancode == SDL_SCANCODE_F5 || scancode == SDL_SCANCODE_F6);
  if (down && host_key) {
    swallowed_.insert(scancode);
    if (scancode == SDL_SCANCODE_F5) window::SaveScreenshot();
    else window::ToggleSoundCapture();
    return;
  }
  if (scancode == SDL_SCANCODE_PAUSE) {
    // The key sends everything at the press, and nothing when let go: with Ctrl, Break's make and
    // break codes (E0 46, E0 C6); alone, the Pause sequence.
    if (!down) return;
    if (event.keysym.mod & KMOD_CTRL) {
      keys_.KeyDown(kBreak, false, false, WallMs());
      keys_.KeyUp(kBreak);
    } else {
      keys_.Flush();
      pc::keyboard::PressPause();
    }
    return;
  }
  std::optional<pc::keyboard::Key> key = window::KeyForScancode(scancode);
  if (!key) return;
  if (down) {
    // Only a key the layout gives a character, without Ctrl, can make text worth waiting for; the
    // keypad's digits and signs make text too while Num Lock is on.
    SDL_Keycode sym = event.keysym.sym;
    bool keypad = scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD &&
                  scancode != SDL_SCANCODE_KP_ENTER;
    bool may_type = !(event.keysym.mod & KMOD_CTRL) &&
                    (keypad || (sym >= 0x20 && sym != SDLK_DELETE && !(sym & SDLK_SCANCODE_MASK)));
    keys_.KeyDown(*key, (event.keysym.mod & KMOD_SHIFT) != 0, may_type, WallMs());
  } else {
    keys_.KeyUp(*key);
  }
}

void WindowFrontend::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      pc::RequestQuit(0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Releases the window never hears about (Alt+Tab away) must not leave keys held in the machine.
      keys_.Flush();
      swallowed_.clear();
      pc::keyboard::ReleaseAll();
      pc::mouse::Release(pc::mouse::Button::kLeft);
      pc::mouse::Release(pc::mouse::Button::kRight);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      stale_ = true;
      break;
    default:
      break;
  }
}

void WindowFrontend::ToggleFullscreen() {
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  stale_ = true;
}

bool WindowFrontend::RenderFrame() {
  UpdateTitle();
  pc::vga::Render(frame_);
  have_frame_ = frame_.width > 0 && frame_.height > 0 &&
                frame_.pixels.size() >= size_t(frame_.width) * size_t(frame_.height);
  if (!have_frame_) return true;
  pc::mouse::CursorState cursor = pc::mouse::Cursor();
  window::DrawMouseCursor(frame_, pc::vga::CurrentMode(), cursor);
  // The host's pointer would only hide the program's own over the window.
  if (cursor.visible == host_cursor_shown_) {
    host_cursor_shown_ = !cursor.visible;
    SDL_ShowCursor(host_cursor_shown_ ? SDL_ENABLE : SDL_DISABLE);
  }

  bool new_texture = !frame_texture_ || frame_texture_w_ != frame_.width || frame_texture_h_ != frame_.height;
  if (new_texture) {
    if (frame_texture_) SDL_DestroyTexture(frame_texture_);
    frame_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       frame_.width, frame_.height);
    frame_texture_w_ = frame_.width;
    frame_texture_h_ = frame_.height;
    if (frame_texture_) SDL_SetTextureScaleMode(frame_texture_, SDL_ScaleModeNearest);
  }
  if (!frame_texture_) {
    have_frame_ = false;
    return true;
  }
  if (!new_texture && frame_.pixels == shown_pixels_) return false;
  SDL_UpdateTexture(frame_texture_, nullptr, frame_.pixels.data(), frame_.width * int(sizeof(uint32_t)));
  shown_pixels_ = frame_.pixels;
  return true;
}

void WindowFrontend::Present() {
  if (!renderer_) return;
  last_present_ = WallClock::now();
  stale_ = false;
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (have_frame_ && frame_texture_) {
    window::Rect place = window::FitFrame(frame_texture_w_, frame_texture_h_, out_w, out_h);
    SDL_Rect dest{place.x, place.y, place.w, place.h};
    // Whole multiples first, crisp; then the one uneven step to 4:3 smoothed, so that no row of the
    // picture comes out thicker than its neighbours.
    int kx = std::max(1, place.w / frame_texture_w_);
    int ky = std::max(1, (place.h + frame_texture_h_ - 1) / frame_texture_h_);
    bool two_steps = SDL_RenderTargetSupported(renderer_) && place.h != frame_texture_h_ * ky;
    if (two_steps && (!scaled_texture_ || scaled_w_ != frame_texture_w_ * kx || scaled_h_ != frame_texture_h_ * ky)) {
      if (scaled_texture_) SDL_DestroyTexture(scaled_texture_);
      scaled_w_ = frame_texture_w_ * kx;
      scaled_h_ = frame_texture_h_ * ky;
      scaled_texture_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, scaled_w_, scaled_h_);
      if (scaled_texture_) SDL_SetTextureScaleMode(scaled_texture_, SDL_ScaleModeLinear);
    }
    if (two_steps && scaled_texture_ && SDL_SetRenderTarget(renderer_, scaled_texture_) == 0) {
      SDL_RenderCopy(renderer_, frame_texture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, scaled_texture_, nullptr, &dest);
    } else {
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, frame_texture_, nullptr, &dest);
    }
  }
  SDL_RenderPresent(renderer_);
}

void WindowFrontend::UpdateTitle() {
  std::string title = TitleFor(pc::Info().program_path);
  if (title != title_) {
    title_ = title;
    SDL_SetWindowTitle(window_, title_.c_str());
  }
}

}  // namespace

std::unique_ptr<Frontend> MakeWindowFrontend(const Options& options) {
  return std::make_unique<WindowFrontend>(options);
}

}  // namespace frontends
