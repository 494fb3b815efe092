// The reader's window: SDL2 video and events. The machine calls in at each vertical retrace; everything
// here happens inside that call, so the picture and the input stay in step with virtual time.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frontends/frontend.h"
#include "frontends/preview/error_overlay.h"
#include "frontends/preview/preview_link.h"
#include "frontends/terminal/host_text.h"
#include "frontends/window/audio_device.h"
#include "frontends/window/captures.h"
#include "frontends/window/window_identity.h"
#include "frontends/window/gpu_probe.h"
#include "frontends/window/input_wait.h"
#include "frontends/window/key_feed.h"
#include "frontends/window/layout.h"
#include "frontends/window/mouse_overlay.h"
#include "frontends/window/scaler.h"
#include "frontends/window/scancodes.h"
#include "frontends/window/sdl_library.h"
#include "frontends/window/stop_signals.h"
#include "pc/chips/audio/mixer.h"
#include "pc/core/clock.h"
#include "pc/host/host.h"
#include "pc/chips/keyboard/keyboard.h"
#include "pc/core/machine.h"
#include "pc/firmware/mouse/mouse.h"
#include "pc/chips/vga/vga.h"

namespace frontends {
namespace {

using WallClock = std::chrono::steady_clock;

// Fast speed runs hundreds of retraces a wall second; nobody sees more than the monitor shows.
constexpr auto kFastPresentEvery = std::chrono::milliseconds(16);
constexpr auto kPumpEvery = std::chrono::milliseconds(5);
constexpr auto kIdlePresentEvery = std::chrono::milliseconds(1000);
// Real speed, when the display's word ends the machine's sleeps: while the reader acts the machine runs at
// most 10 ms ahead of the wall clock, so that a key reaches it within that; a second after the last input
// it may run 40 ms ahead and wakes a quarter as often. The sound is mixed up to the moment before every
// sleep and its ring covers the longer lead. The first input after a quiet spell meets a machine that is
// ahead already: for a moment every picture is shown at once, so the answer is not held back, and only
// then does the lead shrink (the machine would otherwise sleep the difference off before it answered).
constexpr auto kActiveLead = std::chrono::milliseconds(10);
constexpr auto kIdleLead = std::chrono::milliseconds(40);
// How long the title tells what became of a screenshot or a sound capture.
constexpr auto kNoticeShown = std::chrono::seconds(4);
constexpr auto kMixStep = std::chrono::milliseconds(5);
constexpr auto kAnswerWithin = std::chrono::milliseconds(100);
constexpr auto kIdleAfter = std::chrono::seconds(1);
// A changed picture is shown at most this much before its moment, whatever the lead.
constexpr auto kShownEarlyAtMost = std::chrono::milliseconds(10);
// Reading the events costs tens of microseconds; without a word from the display they are still read this
// often (a stop signal, anything the display's queue did not show).
constexpr auto kLookEvery = std::chrono::milliseconds(100);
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

// Asked of the OpenGL driver behind a renderer; a renderer that is not OpenGL's is taken at its word.
bool RendersInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  std::string name = info.name;
  if (name == "software") return true;
  if (name.rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* what = get_string ? get_string(kGlRenderer) : nullptr;
  if (!what) return false;
  std::string rasteriser = reinterpret_cast<const char*>(what);
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (rasteriser.find(soft) != std::string::npos) return true;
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
  bool EventsDue(WallClock::time_point now);
  void SetLead(bool idle);
  void HandleKey(const SDL_KeyboardEvent& event, bool down);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void ToggleFullscreen();
  using Bands = std::vector<pc::vga::FrameRows>;
  Bands RenderFrame(Bands bands, bool draw_cursor);  // the rows built again, clipped to the frame
  void Present(const Bands& bands);
  void PresentToSurface(const Bands& bands);
  void PresentAll() { Present({{0, INT_MAX}}); }
  void OutputSize(int& w, int& h);
  bool ChooseRenderer();
  void UpdateTitle();

  Options options_;
  window::KeyFeed keys_;
  window::InputWait input_wait_;
  WallClock::time_point last_input_{};
  bool idle_lead_ = false;
  std::optional<WallClock::time_point> answer_by_;  // input came while idle: pictures go out at once until then
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  // Without a graphics card the window's own pixels, drawn by the processor, in place of a renderer.
  bool draws_to_surface_ = false;
  window::FrameScaler scaler_;
  std::vector<SDL_Rect> changed_rects_;
  SDL_Texture* frame_texture_ = nullptr;  // the frame at its native size, streamed
  int frame_texture_w_ = 0, frame_texture_h_ = 0;
  pc::vga::Frame frame_;
  bool have_frame_ = false;
  uint64_t drawn_version_ = 0;        // pc::vga::DisplayVersion of the frame the texture holds
  uint64_t drawn_error_version_ = 0;  // the live preview's build error drawn over it
  pc::mouse::CursorState drawn_cursor_;
  // A renderer that draws with the processor keeps what it drew between presents, so that a change is
  // drawn into the window over just the rows it touched; a graphics card redraws the whole picture.
  bool keeps_picture_ = false;
  bool stale_ = true;  // the window needs drawing whatever the frame does (shown, resized, uncovered)
  bool sdl_started_ = false;
  bool host_cursor_shown_ = true;
  bool stop_signal_seen_ = false;
  std::set<SDL_Scancode> swallowed_;  // keys whose press the machine never saw, so neither their release
  double mickey_x_ = 0, mickey_y_ = 0;
  std::string title_;
  std::string notice_;  // what became of the last capture, in the title until notice_until_
  WallClock::time_point notice_until_{};
  terminal::HostText stdout_text_, stderr_text_;
  WallClock::time_point last_present_{}, last_pump_{}, last_look_{};
};

bool WindowFrontend::Open(std::string& error) {
  if (!window::LoadSdl(error)) return false;
  // Our own handlers, which give a hung program a way out that SDL's do not.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  window::NameWindowClass();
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
  window::SetWindowIcon(window_);
  // What became of a screenshot or a capture is shown where the reader looks: the title for a while, and
  // a failure in a box, since a desktop launch has nobody reading stderr.
  window::SetCaptureNotices([this](const std::string& text, bool failed) {
    notice_ = text;
    notice_until_ = WallClock::now() + kNoticeShown;
    UpdateTitle();
    if (failed) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Zebrolux", text.c_str(), window_);
  });
  if (!ChooseRenderer()) {
    error = SDL_GetError();
    Close();
    return false;
  }
  SDL_StartTextInput();
  window::CatchStopSignals();
  input_wait_.Attach(window_);
  if (input_wait_.Watching()) {
    pc::host::SetWaitHook([this](uint64_t wait_us) {
      pc::audio::MixUpToNow();
      input_wait_.Wait(wait_us);
    });
  }
  PresentAll();
  // Unwatched, the clock keeps its own lead and the sound is mixed every 5 ms of the machine's time.
  if (options_.audio) OpenAudioDeviceOrSayWhy(input_wait_.Watching() ? kIdleLead : kActiveLead + kMixStep);
  return true;
}

void WindowFrontend::OnRetrace() {
  if (!window_) return;
  auto now = WallClock::now();
  bool real = pc::GetSpeed() == pc::Speed::kReal;
  if (real ? EventsDue(now) : now - last_pump_ >= kPumpEvery) PumpEvents();
  if (!notice_.empty() && now >= notice_until_) {
    notice_.clear();
    UpdateTitle();
  }
  if (!real && now - last_look_ < kFastPresentEvery) return;
  last_look_ = now;
  // Nothing is built, uploaded or drawn while what the card shows stands still: an idle reader's
  // machine idles. A change is built and drawn over the rows it touched.
  uint64_t version = pc::vga::DisplayVersion();
  pc::mouse::CursorState cursor = pc::mouse::Cursor();
  bool cursor_moved = cursor.visible != drawn_cursor_.visible ||
                      (cursor.visible && (cursor.x != drawn_cursor_.x || cursor.y != drawn_cursor_.y));
  if (preview::ErrorVersion() != drawn_error_version_) {
    drawn_error_version_ = preview::ErrorVersion();
    have_frame_ = false;
  }
  if (have_frame_ && version == drawn_version_ && !cursor_moved) {
    if (stale_) PresentAll();
    return;
  }
  Bands bands;
  if (!have_frame_ || version != drawn_version_ + 1) bands = {{0, INT_MAX}};
  else if (version != drawn_version_) bands = pc::vga::ChangedRows();
  // The cursor is drawn over the frame, so its rows are built again whenever it moves or a change
  // reaches them.
  pc::vga::DisplayMode mode = pc::vga::CurrentMode();
  pc::vga::FrameRows was_under = window::MouseCursorRows(frame_, mode, drawn_cursor_);
  auto meets = [&](const pc::vga::FrameRows& rows) {
    for (const pc::vga::FrameRows& band : bands)
      if (band.first <= rows.last && rows.first <= band.last) return true;
    return false;
  };
  bool redraw_cursor = cursor_moved || (drawn_cursor_.visible && meets(was_under));
  if (redraw_cursor) {
    for (const pc::vga::FrameRows& under : {was_under, window::MouseCursorRows(frame_, mode, cursor)})
      if (under.first <= under.last) bands.push_back(under);
  }
  if (real && !answer_by_) pc::CatchUpWithWall(kShownEarlyAtMost);
  drawn_version_ = version;
  drawn_cursor_ = cursor;
  bands = RenderFrame(std::move(bands), redraw_cursor);
  if (stale_) PresentAll();
  else Present(bands);
}

void WindowFrontend::OnIdle() {
  if (!window_) return;
  PumpEvents();
  if (stale_ || WallClock::now() - last_present_ >= kIdlePresentEvery) PresentAll();
}

void WindowFrontend::OnOutput(int handle, std::string_view bytes) {
  std::FILE* to = handle == 2 ? stderr : stdout;
  std::string utf8 = (handle == 2 ? stderr_text_ : stdout_text_).Convert(bytes);
  std::fwrite(utf8.data(), 1, utf8.size(), to);
  std::fflush(to);
}

void WindowFrontend::Close() {
  if (input_wait_.Watching()) {
    pc::host::SetWaitHook(nullptr);
    pc::SetMaxLead(kActiveLead);
  }
  input_wait_ = {};
  window::SetCaptureNotices(nullptr);
  window::ReleaseStopSignals();
  for (auto [text, to] : {std::pair{&stdout_text_, stdout}, std::pair{&stderr_text_, stderr}}) {
    std::string rest = text->Finish();
    std::fwrite(rest.data(), 1, rest.size(), to);
    std::fflush(to);
  }
  if (frame_texture_) SDL_DestroyTexture(frame_texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  frame_texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  window::StopSoundCapture();
  CloseAudioDevice();
  if (sdl_started_) SDL_Quit();
  sdl_started_ = false;
}

void WindowFrontend::SetLead(bool idle) {
  idle_lead_ = idle;
  pc::SetMaxLead(idle ? kIdleLead : kActiveLead);
}

bool WindowFrontend::EventsDue(WallClock::time_point now) {
  if (!input_wait_.Watching()) return true;
  return input_wait_.InputWaiting() || keys_.Pending() || answer_by_ || now - last_pump_ >= kLookEvery;
}

void WindowFrontend::PumpEvents() {
  last_pump_ = WallClock::now();
  input_wait_.EventsRead();
  if (int sig = window::PendingStopSignal(); sig != 0 && !stop_signal_seen_) {
    stop_signal_seen_ = true;
    pc::RequestQuit(128 + sig);
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    bool input = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT ||
                 event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN ||
                 event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL;
    if (input) last_input_ = last_pump_;
    switch (event.type) {
      case SDL_QUIT: pc::RequestQuit(0); break;
      case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: HandleKey(event.key, event.type == SDL_KEYDOWN); break;
      case SDL_RENDER_DEVICE_RESET:
        // The renderer lost its textures with the device; they are made again at the next frame.
        frame_texture_ = nullptr;
        frame_texture_w_ = frame_texture_h_ = 0;
        have_frame_ = false;
        stale_ = true;
        break;
      case SDL_TEXTINPUT: keys_.Text(event.text.text); break;
      case SDL_MOUSEMOTION: {
        int w = 0, h = 0;
        OutputSize(w, h);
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
        if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT) break;
        auto button = event.button.button == SDL_BUTTON_LEFT ? pc::mouse::Button::kLeft : pc::mouse::Button::kRight;
        if (event.type == SDL_MOUSEBUTTONDOWN) pc::mouse::Press(button);
        else pc::mouse::Release(button);
        break;
      }
      default: break;
    }
  }
  keys_.EndBatch(WallMs());
  if (input_wait_.Watching()) {
    bool quiet = last_pump_ - last_input_ >= kIdleAfter;
    if (idle_lead_ && !quiet && !answer_by_) answer_by_ = last_pump_ + kAnswerWithin;
    if (answer_by_ && last_pump_ >= *answer_by_) answer_by_.reset();
    if (!answer_by_) SetLead(quiet);
  }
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
    bool keypad =
        scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD && scancode != SDL_SCANCODE_KP_ENTER;
    bool may_type = !(event.keysym.mod & KMOD_CTRL) &&
                    (keypad || (sym >= 0x20 && sym != SDLK_DELETE && !(sym & SDLK_SCANCODE_MASK)));
    keys_.KeyDown(*key, (event.keysym.mod & KMOD_SHIFT) != 0, may_type, WallMs());
  } else {
    keys_.KeyUp(*key);
  }
}

void WindowFrontend::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: pc::RequestQuit(0); break;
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
    case SDL_WINDOWEVENT_RESTORED: stale_ = true; break;
    default: break;
  }
}

void WindowFrontend::ToggleFullscreen() {
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  stale_ = true;
}

WindowFrontend::Bands WindowFrontend::RenderFrame(Bands bands, bool draw_cursor) {
  UpdateTitle();
  const Bands all{{0, INT_MAX}};
  int was_w = frame_.width, was_h = frame_.height;
  for (const pc::vga::FrameRows& band : bands) pc::vga::RenderLines(frame_, band.first, band.last);
  have_frame_ =
      frame_.width > 0 && frame_.height > 0 && frame_.pixels.size() >= size_t(frame_.width) * size_t(frame_.height);
  if (!have_frame_) return all;
  if (frame_.width != was_w || frame_.height != was_h ||
      (bands.size() == 1 && bands[0].first <= 0 && bands[0].last >= frame_.height - 1)) {
    pc::vga::Render(frame_);
    bands = all;
    draw_cursor = true;
  }
  pc::mouse::CursorState cursor = pc::mouse::Cursor();
  if (draw_cursor) window::DrawMouseCursor(frame_, pc::vga::CurrentMode(), cursor);
  preview::DrawErrorOverlay(frame_, preview::ErrorText());
  // The host's pointer would only hide the program's own over the window.
  if (cursor.visible == host_cursor_shown_) {
    host_cursor_shown_ = !cursor.visible;
    SDL_ShowCursor(host_cursor_shown_ ? SDL_ENABLE : SDL_DISABLE);
  }

  if (draws_to_surface_) {
    Bands clipped;
    for (pc::vga::FrameRows band : bands) {
      band.first = std::max(band.first, 0);
      band.last = std::min(band.last, frame_.height - 1);
      if (band.first <= band.last) clipped.push_back(band);
    }
    return clipped;
  }
  bool new_texture = !frame_texture_ || frame_texture_w_ != frame_.width || frame_texture_h_ != frame_.height;
  if (new_texture) {
    if (frame_texture_) SDL_DestroyTexture(frame_texture_);
    frame_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame_.width,
                                       frame_.height);
    frame_texture_w_ = frame_.width;
    frame_texture_h_ = frame_.height;
    bands = all;
  }
  if (!frame_texture_) {
    have_frame_ = false;
    return all;
  }
  Bands clipped;
  for (pc::vga::FrameRows band : bands) {
    band.first = std::max(band.first, 0);
    band.last = std::min(band.last, frame_.height - 1);
    if (band.first > band.last) continue;
    SDL_Rect rect{0, band.first, frame_.width, band.last - band.first + 1};
    SDL_UpdateTexture(frame_texture_, &rect, &frame_.pixels[size_t(band.first) * frame_.width],
                      frame_.width * int(sizeof(uint32_t)));
    clipped.push_back(band);
  }
  return clipped;
}

void WindowFrontend::Present(const Bands& bands) {
  if (draws_to_surface_) return PresentToSurface(bands);
  if (!renderer_) return;
  bool whole_frame = bands.size() == 1 && bands[0].first <= 0 && bands[0].last >= frame_texture_h_ - 1;
  bool all = stale_ || !keeps_picture_ || !have_frame_ || whole_frame;
  if (!all && bands.empty()) return;
  last_present_ = WallClock::now();
  stale_ = false;
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (all) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  if (have_frame_ && frame_texture_) {
    window::Rect place = window::FitFrame(frame_texture_w_, frame_texture_h_, out_w, out_h);
    // One scaling step: crisp where the picture is a whole multiple of the frame, smoothed where the
    // 4:3 tube stretches it unevenly, so that no row comes out thicker than its neighbours.
    bool whole = place.w % frame_texture_w_ == 0 && place.h % frame_texture_h_ == 0;
    SDL_SetTextureScaleMode(frame_texture_, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    if (all) {
      SDL_Rect dest{place.x, place.y, place.w, place.h};
      SDL_RenderCopy(renderer_, frame_texture_, nullptr, &dest);
    } else {
      // The rows around a band come along so that the smoothing at its edges matches a whole
      // picture's; the clip keeps them out of the window.
      auto to_window = [&](int row) { return place.y + int(int64_t(row) * place.h / frame_texture_h_); };
      for (const pc::vga::FrameRows& band : bands) {
        int from = std::max(band.first - 2, 0), to = std::min(band.last + 2, frame_texture_h_ - 1);
        SDL_Rect source{0, from, frame_texture_w_, to - from + 1};
        SDL_Rect dest{place.x, to_window(from), place.w, to_window(to + 1) - to_window(from)};
        SDL_Rect clip{place.x, to_window(band.first), place.w, to_window(band.last + 1) - to_window(band.first)};
        SDL_RenderSetClipRect(renderer_, &clip);
        SDL_RenderCopy(renderer_, frame_texture_, &source, &dest);
      }
      SDL_RenderSetClipRect(renderer_, nullptr);
    }
  }
  SDL_RenderPresent(renderer_);
}

void WindowFrontend::OutputSize(int& w, int& h) {
  if (!draws_to_surface_) {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    w = surface->w;
    h = surface->h;
  }
}

void WindowFrontend::PresentToSurface(const Bands& bands) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // made again after a resize
  if (!surface) return;
  last_present_ = WallClock::now();
  window::Rect place =
      have_frame_ ? window::FitFrame(frame_.width, frame_.height, surface->w, surface->h) : window::Rect{};
  bool shown = have_frame_ && place.w > 0 && place.h > 0;  // not while the window has no room at all
  bool whole = shown && place.w % frame_.width == 0 && place.h % frame_.height == 0;
  bool rescaled = shown && scaler_.Configure(frame_.width, frame_.height, place.w, place.h, !whole);
  bool whole_frame = bands.size() == 1 && bands[0].first <= 0 && bands[0].last >= frame_.height - 1;
  bool all = stale_ || !shown || rescaled || whole_frame;
  stale_ = false;
  if (all) SDL_FillRect(surface, nullptr, 0);
  if (SDL_LockSurface(surface) != 0) return;
  uint32_t* picture =
      static_cast<uint32_t*>(surface->pixels) + size_t(place.y) * size_t(surface->pitch / 4) + size_t(place.x);
  size_t pitch = size_t(surface->pitch) / sizeof(uint32_t);
  changed_rects_.clear();
  if (all && shown) {
    scaler_.TakeRows(frame_.pixels.data(), 0, frame_.height - 1);
    scaler_.DrawRows(picture, pitch, 0, place.h - 1);
  } else if (!all) {
    for (const pc::vga::FrameRows& band : bands) {
      scaler_.TakeRows(frame_.pixels.data(), band.first, band.last);
      int first = 0, last = -1;
      scaler_.RowsReached(band.first, band.last, first, last);
      if (first > last) continue;
      scaler_.DrawRows(picture, pitch, first, last);
      changed_rects_.push_back({place.x, place.y + first, place.w, last - first + 1});
    }
  }
  SDL_UnlockSurface(surface);
  if (all) SDL_UpdateWindowSurface(window_);
  else if (!changed_rects_.empty())
    SDL_UpdateWindowSurfaceRects(window_, changed_rects_.data(), int(changed_rects_.size()));
}

// A graphics card when there is one. OpenGL over a software rasteriser (a display without a card, such as
// a virtual frame buffer) spends whole cores redrawing the picture; drawing into the window's own memory
// (ourselves, or through SDL's software renderer when its pixels are of another format) costs only what
// changed; where the display plainly has no card, OpenGL is not even loaded.
bool WindowFrontend::ChooseRenderer() {
  if (window::DisplayMayHaveGpu(window_)) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ && RendersInSoftware(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (!renderer_) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The window's pixels themselves when they are the frame's own format: nothing between the frame
    // and the window but the enlarging, and only the rows that changed sent to the display.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface &&
        (surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888)) {
      draws_to_surface_ = true;
      keeps_picture_ = true;
      return true;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  SDL_RendererInfo info{};
  keeps_picture_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && std::string(info.name) == "software";
  return renderer_ != nullptr;
}

void WindowFrontend::UpdateTitle() {
  std::string title = TitleFor(pc::Info().program_path);
  if (!notice_.empty() && WallClock::now() < notice_until_) title += " \u2014 " + notice_;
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
