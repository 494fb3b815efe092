#include "frontends/web/web_frontend.h"

#include <emscripten.h>
#include <sys/stat.h>
#include <dirent.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontends/frontend.h"
#include "frontends/headless/headless.h"
#include "frontends/web/scancodes.h"
#include "frontends/window/mouse_overlay.h"
#include "pc/chips/audio/mixer.h"
#include "pc/core/clock.h"
#include "pc/host/cp437/cp437.h"
#include "pc/host/host.h"
#include "pc/chips/keyboard/keyboard.h"
#include "pc/core/machine.h"
#include "pc/firmware/mouse/mouse.h"
#include "pc/chips/vga/vga.h"

// The page's side of the bridge (site/zebrolux-page.js puts zebPage on the module).
EM_JS(void, PagePresent, (const uint8_t* rgba, int width, int height), { Module.zebPage.present(rgba, width, height); });
EM_JS(int, PageFrameDue, (), { return Module.zebPage.takeFrameDue() ? 1 : 0; });
EM_JS(void, PageOffer, (const char* name, const uint8_t* bytes, int size),
      { Module.zebPage.offerDownload(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size)); });
EM_JS(void, PagePersist, (), { Module.zebPage.persist(); });
EM_JS(void, PageScreenshot, (const char* name), { Module.zebPage.screenshotTaken(UTF8ToString(name)); });
EM_JS(void, PageOutput, (int handle, const char* text), { Module.zebPage.output(handle, UTF8ToString(text)); });
EM_JS(void, PageStartAudio, (int rate_hz), { Module.zebPage.startAudio(rate_hz); });

namespace frontends {
namespace {

using WallClock = std::chrono::steady_clock;

// A page that does not get control back at least this often feels frozen.
constexpr auto kYieldEvery = std::chrono::milliseconds(25);
constexpr auto kFastPresentEvery = std::chrono::milliseconds(16);
constexpr auto kScanEvery = std::chrono::milliseconds(400);
constexpr int kRestingChanges = 12;     // changes in the last 64 looks (a blinking cursor makes 8)
constexpr int kRestingRenderEvery = 4;
constexpr int kMickeysAcross = 640;     // as the window: the driver's virtual screen over the picture's width
// Written and removed by the program around a run that cannot happen here; never the reader's.
constexpr const char* kTemporaryProgram = "zeb-temp.exe";

struct Input {
  enum class Kind { kKey, kMove, kButton, kFocusLost };
  Kind kind = Kind::kKey;
  pc::keyboard::Key key{};
  bool down = false;
  std::optional<uint8_t> typed;
  double dx = 0, dy = 0;
  int button = 0;
};
std::vector<Input> pending_input;
bool quit_asked = false;

struct SeenFile {
  off_t size = -1;
  time_t mtime = 0;
  bool settled = true;       // unchanged over the last scan
  off_t offered_size = 0;    // the printer's file is offered by what it gained
};

uint64_t Fingerprint(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  uint64_t h = 0xcbf29ce484222325u;
  uint8_t block[65536];
  for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
    for (size_t i = 0; i < n; ++i) h = (h ^ block[i]) * 0x100000001b3u;
  std::fclose(f);
  return h;
}

class WebFrontend final : public Frontend {
 public:
  explicit WebFrontend(const Options& options) : options_(options) {}
  bool Open(std::string& error) override;
  void OnRetrace() override;
  void OnOutput(int handle, std::string_view bytes) override;
  void Close() override;
  void ShowScreenshot(const std::string& path);

 private:
  void ApplyInput();
  bool RenderFrame();
  void Present();
  void Yield(int ms);
  void ScanFiles();

  Options options_;
  pc::vga::Frame frame_;
  std::vector<uint32_t> shown_pixels_;
  std::vector<uint8_t> rgba_;
  uint64_t looks_ = 0;
  uint64_t change_history_ = ~uint64_t(0);
  bool input_since_render_ = true;
  double mickey_x_ = 0, mickey_y_ = 0;
  bool held_cr_[2] = {false, false};
  WallClock::time_point last_yield_ = WallClock::now(), last_present_{}, last_scan_{};
  std::map<std::string, SeenFile> seen_;
  std::set<std::string> scenario_files_;
  std::string program_path_;
  uint64_t program_print_ = 0;
  bool open_ = false;
};
WebFrontend* current = nullptr;

bool WebFrontend::Open(std::string&) {
  current = this;
  open_ = true;
  program_path_ = pc::Info().program_path;
  program_print_ = Fingerprint(program_path_);
  pc::host::SetWaitHook([this](uint64_t wait_us) { Yield(int(wait_us / 1000)); });
  if (options_.audio) {
    pc::audio::EnableRing(true);
    PageStartAudio(int(pc::audio::kOutputHz));
  }
  return true;
}

void WebFrontend::Yield(int ms) {
  emscripten_sleep(unsigned(ms < 0 ? 0 : ms));
  last_yield_ = WallClock::now();
}

void WebFrontend::OnRetrace() {
  if (quit_asked) pc::RequestQuit(0);
  ApplyInput();
  auto now = WallClock::now();
  if (now - last_scan_ >= kScanEvery) ScanFiles();
  bool real = pc::GetSpeed() == pc::Speed::kReal;
  // The page draws at its own rate (and not at all while hidden); a busy machine at fast speed shows a
  // frame now and then.
  bool due = real ? PageFrameDue() != 0 : now - last_present_ >= kFastPresentEvery;
  if (due) {
    ++looks_;
    bool resting = std::popcount(change_history_) <= kRestingChanges && !input_since_render_;
    change_history_ <<= 1;
    if (!resting || looks_ % kRestingRenderEvery == 0) {
      input_since_render_ = false;
      last_present_ = now;
      if (RenderFrame()) {
        change_history_ |= 1;
        Present();
      }
    }
  }
  if (WallClock::now() - last_yield_ >= kYieldEvery) Yield(0);
}

void WebFrontend::ApplyInput() {
  std::vector<Input> batch;
  batch.swap(pending_input);
  for (const Input& in : batch) {
    input_since_render_ = true;
    switch (in.kind) {
      case Input::Kind::kKey:
        if (in.key == pc::keyboard::kPauseKey) {
          if (in.down) pc::keyboard::PressPause();
        } else if (in.down) {
          pc::keyboard::Down(in.key, in.typed);
        } else {
          pc::keyboard::Up(in.key);
        }
        break;
      case Input::Kind::kMove:
        mickey_x_ += in.dx;
        mickey_y_ += in.dy;
        break;
      case Input::Kind::kButton: {
        auto button = in.button == 0 ? pc::mouse::Button::kLeft : pc::mouse::Button::kRight;
        if (in.down) pc::mouse::Press(button);
        else pc::mouse::Release(button);
        break;
      }
      case Input::Kind::kFocusLost:
        pc::keyboard::ReleaseAll();
        pc::mouse::Release(pc::mouse::Button::kLeft);
        pc::mouse::Release(pc::mouse::Button::kRight);
        break;
    }
  }
  int dx = int(mickey_x_), dy = int(mickey_y_);
  if (dx != 0 || dy != 0) {
    mickey_x_ -= dx;
    mickey_y_ -= dy;
    pc::mouse::Move(dx, dy);
  }
}

bool WebFrontend::RenderFrame() {
  pc::vga::Render(frame_);
  if (frame_.width <= 0 || frame_.height <= 0) return false;
  frontends::window::DrawMouseCursor(frame_, pc::vga::CurrentMode(), pc::mouse::Cursor());
  if (frame_.pixels == shown_pixels_) return false;
  shown_pixels_ = frame_.pixels;
  return true;
}

void WebFrontend::Present() {
  rgba_.resize(shown_pixels_.size() * 4);
  for (size_t i = 0; i < shown_pixels_.size(); ++i) {
    uint32_t p = shown_pixels_[i];
    rgba_[i * 4 + 0] = uint8_t(p >> 16);
    rgba_[i * 4 + 1] = uint8_t(p >> 8);
    rgba_[i * 4 + 2] = uint8_t(p);
    rgba_[i * 4 + 3] = 0xFF;
  }
  PagePresent(rgba_.data(), frame_.width, frame_.height);
}

void WebFrontend::ShowScreenshot(const std::string& path) {
  scenario_files_.insert(path.substr(path.rfind('/') + 1));
  RenderFrame();
  Present();
  PageScreenshot(path.c_str());
}

std::vector<uint8_t> ReadBytes(const std::string& path, off_t from) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(from);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the program wrote into the current directory goes to the reader as a download once it has stood
// still for a scan; its own file, changed, goes back into the browser's storage.
void WebFrontend::ScanFiles() {
  last_scan_ = WallClock::now();
  // The file system keeps times in whole seconds: a settings write within the second of the last one would
  // go unseen, so the file's bytes are what is compared.
  if (uint64_t print = Fingerprint(program_path_); print != program_print_) {
    program_print_ = print;
    PagePersist();
  }
  struct stat st;
  std::string printer = pc::Config().printer;
  DIR* dir = opendir(".");
  if (!dir) return;
  std::set<std::string> present;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (name == kTemporaryProgram || scenario_files_.count(name)) continue;
    present.insert(name);
    SeenFile& seen = seen_[name];
    if (st.st_size != seen.size || st.st_mtime != seen.mtime) {
      seen.size = st.st_size;
      seen.mtime = st.st_mtime;
      seen.settled = false;
      continue;
    }
    if (seen.settled) continue;
    seen.settled = true;
    bool is_printer = name == printer;
    off_t from = is_printer && seen.offered_size <= st.st_size ? seen.offered_size : 0;
    if (st.st_size <= from) continue;
    std::vector<uint8_t> bytes = ReadBytes(name, from);
    seen.offered_size = st.st_size;
    PageOffer(name.c_str(), bytes.data(), int(bytes.size()));
  }
  closedir(dir);
  for (auto it = seen_.begin(); it != seen_.end();) it = present.count(it->first) ? std::next(it) : seen_.erase(it);
}

void WebFrontend::OnOutput(int handle, std::string_view bytes) {
  int stream = handle == 2 ? 1 : 0;
  PageOutput(handle, HostTextFromDos(bytes, &held_cr_[stream]).c_str());
}

void WebFrontend::Close() {
  if (!open_) return;
  open_ = false;
  // The last of what the program wrote is offered even if it has not stood still for a scan.
  for (auto& [name, seen] : seen_) seen.mtime = -1;
  ScanFiles();
  ScanFiles();
  pc::host::SetWaitHook(nullptr);
  if (options_.audio) pc::audio::EnableRing(false);
  current = nullptr;
}

}  // namespace

namespace web {
void ScreenshotWritten(const std::string& path) {
  if (current) current->ShowScreenshot(path);
}
}  // namespace web

std::unique_ptr<Frontend> MakeWindowFrontend(const Options& options) { return std::make_unique<WebFrontend>(options); }
// A page has no terminal to fall back on.
std::unique_ptr<Frontend> MakeTerminalFrontend(const Options&) { return nullptr; }

}  // namespace frontends

// The page's input, queued until the machine's next retrace takes it.
extern "C" {
EMSCRIPTEN_KEEPALIVE void zeb_web_key(const char* code, int typed_unicode, int down) {
  std::string_view name = code;
  std::optional<pc::keyboard::Key> key =
      name == "Pause" ? std::optional(pc::keyboard::kPauseKey) : frontends::web::KeyForCode(name);
  if (!key) return;
  frontends::Input in;
  in.kind = frontends::Input::Kind::kKey;
  in.key = *key;
  in.down = down != 0;
  if (typed_unicode > 0) in.typed = pc::cp437::FromUnicode(char32_t(typed_unicode));
  frontends::pending_input.push_back(in);
}
EMSCRIPTEN_KEEPALIVE void zeb_web_mouse_move(double dx_css, double dy_css, double picture_width_css) {
  double per_pixel = picture_width_css > 0 ? frontends::kMickeysAcross / picture_width_css : 1.0;
  frontends::Input in;
  in.kind = frontends::Input::Kind::kMove;
  in.dx = dx_css * per_pixel;
  in.dy = dy_css * per_pixel;
  frontends::pending_input.push_back(in);
}
EMSCRIPTEN_KEEPALIVE void zeb_web_mouse_button(int button, int down) {
  if (button != 0 && button != 2) return;
  frontends::Input in;
  in.kind = frontends::Input::Kind::kButton;
  in.button = button;
  in.down = down != 0;
  frontends::pending_input.push_back(in);
}
EMSCRIPTEN_KEEPALIVE void zeb_web_focus_lost() {
  frontends::Input in;
  in.kind = frontends::Input::Kind::kFocusLost;
  frontends::pending_input.push_back(in);
}
EMSCRIPTEN_KEEPALIVE void zeb_web_quit() { frontends::quit_asked = true; }
EMSCRIPTEN_KEEPALIVE void zeb_web_drain_audio(int16_t* out, int count) {
  pc::audio::DrainRing(out, size_t(count));
}
}
