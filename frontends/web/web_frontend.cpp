#include "frontends/web/web_frontend.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "frontends/frontend.h"
#include "frontends/headless/headless.h"
#include "frontends/web/web_files.h"
#include "frontends/web/web_input.h"
#include "frontends/window/mouse_overlay.h"
#include "pc/chips/audio/mixer.h"
#include "pc/chips/vga/vga.h"
#include "pc/core/clock.h"
#include "pc/core/machine.h"
#include "pc/firmware/mouse/mouse.h"
#include "pc/host/cp437/cp437.h"
#include "pc/host/host.h"

// The page's side of the bridge (site/zebrolux-page.js puts zebPage on the module).
// clang-format off
EM_JS(void, PageFrame, (const uint8_t* rgba, int width, int height, int first, int last, double due_ms),
      { Module.zebPage.frame(rgba, width, height, first, last, due_ms); });
// clang-format on
// clang-format off
EM_JS(void, PageScreenshot, (const char* name), { Module.zebPage.screenshotTaken(UTF8ToString(name)); });
// clang-format on
// clang-format off
EM_JS(void, PageOutput, (int handle, const char* text), { Module.zebPage.output(handle, UTF8ToString(text)); });
// clang-format on
// clang-format off
EM_JS(void, PageStartAudio, (int rate_hz), { Module.zebPage.startAudio(rate_hz); });
// clang-format on
// clang-format off
EM_JS(void, PageAudio, (const int16_t* samples, int count), { Module.zebPage.audioSamples(samples, count); });
// clang-format on
// clang-format off
EM_JS(void, PageScreenTitle, (const char* text), { Module.zebPage.screenTitle(UTF8ToString(text)); });
// clang-format on
// clang-format off
EM_JS(void, PageMouseShown, (int shown), { Module.zebPage.mouseShown(shown !== 0); });
// clang-format on
// One timer to the moment the machine is due, cut short by the reader's input.
// clang-format off
EM_JS(void, PageSleep, (double ms), { Asyncify.handleSleep((wakeUp) => Module.zebPage.sleep(ms, wakeUp)); });
// clang-format on

namespace frontends {
namespace {

using WallClock = std::chrono::steady_clock;

// A page that does not get control back at least this often feels frozen (a busy machine, fast speed).
constexpr auto kYieldEvery = std::chrono::milliseconds(25);
constexpr auto kFastPresentEvery = std::chrono::milliseconds(16);
// As the window: while the reader acts the machine runs at most 10 ms ahead of the wall clock, a second
// after the last input 40 ms, and wakes a quarter as often. The first input after a quiet spell is
// answered at once: for a moment pictures go out unpaced, then the lead shrinks.
constexpr auto kActiveLead = std::chrono::milliseconds(10);
constexpr auto kIdleLead = std::chrono::milliseconds(40);
constexpr auto kAnswerWithin = std::chrono::milliseconds(100);
constexpr auto kIdleAfter = std::chrono::seconds(1);
// What the live region says is looked for this often at most (a ticker changes the screen every frame).
constexpr auto kHeadingEvery = std::chrono::milliseconds(250);

using Bands = std::vector<pc::vga::FrameRows>;

class WebFrontend final : public Frontend {
 public:
  explicit WebFrontend(const Options& options) : options_(options) {}
  bool Open(std::string& error) override;
  void OnRetrace() override;
  void OnOutput(int handle, std::string_view bytes) override;
  void Close() override;
  void ShowScreenshot(const std::string& path);

 private:
  void Wait(uint64_t wait_us);
  void Yield();
  void NoteInput(bool came, WallClock::time_point now);
  void Draw(bool everything);
  void SendAudio();
  void AnnounceTitle();

  Options options_;
  pc::vga::Frame frame_;
  std::vector<uint8_t> rgba_;
  bool have_frame_ = false;
  uint64_t drawn_version_ = 0;
  pc::mouse::CursorState drawn_cursor_;
  bool mouse_shown_ = false;
  std::string announced_;
  WallClock::time_point last_heading_{};
  bool heading_due_ = false;  // the screen changed since the live region was last thought of
  WallClock::time_point last_yield_ = WallClock::now(), last_present_{}, last_input_{};
  bool idle_lead_ = false;
  std::optional<WallClock::time_point> answer_by_;
  uint64_t audio_taken_ = 0;
  std::vector<int16_t> audio_;
  bool held_cr_[2] = {false, false};  // standard output's and error's
  bool open_ = false;
};
WebFrontend* current = nullptr;

bool WebFrontend::Open(std::string&) {
  current = this;
  open_ = true;
  web::StartFileWatch();
  pc::host::SetWaitHook([this](uint64_t wait_us) { Wait(wait_us); });
  if (options_.audio) {
    // The page's audio keeps its own little queue: the ring is emptied whole before every sleep.
    pc::audio::EnableRing(true, 0);
    audio_taken_ = pc::audio::MixedSamples();
    PageStartAudio(int(pc::audio::kOutputHz));
  }
  last_input_ = WallClock::now();
  return true;
}

void WebFrontend::SendAudio() {
  if (!options_.audio) return;
  pc::audio::MixUpToNow();
  uint64_t mixed = pc::audio::MixedSamples();
  size_t count = size_t(std::min<uint64_t>(mixed - audio_taken_, pc::audio::kOutputHz / 2));
  audio_taken_ = mixed;
  if (count == 0) return;
  audio_.resize(count);
  pc::audio::DrainRing(audio_.data(), count);
  PageAudio(audio_.data(), int(count));
}

void WebFrontend::Wait(uint64_t wait_us) {
  SendAudio();
  PageSleep(double(wait_us) / 1000.0);
  last_yield_ = WallClock::now();
}

void WebFrontend::Yield() {
  SendAudio();
  PageSleep(0);
  last_yield_ = WallClock::now();
}

void WebFrontend::NoteInput(bool came, WallClock::time_point now) {
  if (came) last_input_ = now;
  bool quiet = now - last_input_ >= kIdleAfter;
  if (idle_lead_ && !quiet && !answer_by_) answer_by_ = now + kAnswerWithin;
  if (answer_by_ && now >= *answer_by_) answer_by_.reset();
  if (!answer_by_ && quiet != idle_lead_) {
    idle_lead_ = quiet;
    pc::SetMaxLead(quiet ? kIdleLead : kActiveLead);
  }
}

void WebFrontend::OnRetrace() {
  if (web::QuitAsked()) pc::RequestQuit(0);
  auto now = WallClock::now();
  bool real = pc::GetSpeed() == pc::Speed::kReal;
  NoteInput(web::ApplyInput(pc::Now()), now);
  web::LookAtFiles();
  if (heading_due_) AnnounceTitle();
  // A busy machine at fast speed shows a frame now and then; at real speed every changed one, which the
  // page shows when the wall clock reaches it while the machine runs on (no sleep of its own for it).
  if (real || now - last_present_ >= kFastPresentEvery) Draw(false);
  if (WallClock::now() - last_yield_ >= kYieldEvery) Yield();
}

// Builds again only the rows the card changed (and those the cursor left or reached) and hands them to
// the page, which draws them when they are due. Nothing at all while the picture stands still.
void WebFrontend::Draw(bool everything) {
  uint64_t version = pc::vga::DisplayVersion();
  pc::mouse::CursorState cursor = pc::mouse::Cursor();
  bool cursor_moved = cursor.visible != drawn_cursor_.visible ||
                      (cursor.visible && (cursor.x != drawn_cursor_.x || cursor.y != drawn_cursor_.y));
  if (!everything && have_frame_ && version == drawn_version_ && !cursor_moved) return;
  Bands bands;
  if (everything || !have_frame_ || version != drawn_version_ + 1) bands = {{0, INT_MAX}};
  else if (version != drawn_version_) bands = pc::vga::ChangedRows();
  pc::vga::DisplayMode mode = pc::vga::CurrentMode();
  pc::vga::FrameRows was_under = window::MouseCursorRows(frame_, mode, drawn_cursor_);
  if (cursor_moved || drawn_cursor_.visible) bands.push_back(was_under);
  bands.push_back(window::MouseCursorRows(frame_, mode, cursor));
  int was_w = frame_.width, was_h = frame_.height;
  for (const pc::vga::FrameRows& band : bands)
    if (band.first <= band.last) pc::vga::RenderLines(frame_, band.first, band.last);
  have_frame_ =
      frame_.width > 0 && frame_.height > 0 && frame_.pixels.size() >= size_t(frame_.width) * size_t(frame_.height);
  drawn_version_ = version;
  drawn_cursor_ = cursor;
  if (!have_frame_) return;
  if (frame_.width != was_w || frame_.height != was_h) {
    pc::vga::Render(frame_);
    bands = {{0, INT_MAX}};
  }
  window::DrawMouseCursor(frame_, mode, cursor);
  if (cursor.visible != mouse_shown_) {
    mouse_shown_ = cursor.visible;
    PageMouseShown(mouse_shown_);
  }
  int first = INT_MAX, last = -1;
  for (const pc::vga::FrameRows& band : bands) {
    if (band.first > band.last) continue;
    first = std::min(first, std::max(band.first, 0));
    last = std::max(last, std::min(band.last, frame_.height - 1));
  }
  if (first > last) return;
  rgba_.resize(frame_.pixels.size() * 4);
  for (size_t i = size_t(first) * frame_.width; i < size_t(last + 1) * frame_.width; ++i) {
    uint32_t p = frame_.pixels[i];
    rgba_[i * 4 + 0] = uint8_t(p >> 16);
    rgba_[i * 4 + 1] = uint8_t(p >> 8);
    rgba_[i * 4 + 2] = uint8_t(p);
    rgba_[i * 4 + 3] = 0xFF;
  }
  last_present_ = WallClock::now();
  // Answering the reader's first input after a quiet spell, a frame goes out at once.
  double due_ms = answer_by_ ? 0.0 : double(pc::AheadOfWall().count()) / 1000.0;
  PageFrame(rgba_.data(), frame_.width, frame_.height, first, last, due_ms);
  AnnounceTitle();
}

// The live region says what screen the reader is on, in text mode: a title set in brackets on a frame
// ("[ OPTIONS ]") where there is one, else the first line with words on it (an article's heading);
// figures alone (the clock) are left out, so that the time ticking on is not announced.
std::string ScreenHeading() {
  std::vector<std::string> lines;
  for (const std::string& row : pc::vga::DisplayedText()) {
    std::string line, word;
    auto end_word = [&] {
      bool figures = !word.empty() && word.find_first_not_of("0123456789:[]()") == std::string::npos;
      if (!word.empty() && !figures) line += (line.empty() ? "" : " ") + word;
      word.clear();
    };
    for (uint8_t c : row) {
      bool keep = std::isalnum(c) || std::strchr(":-#.,'![]()?&/", c);
      if (keep && c) word += char(c);
      else end_word();
    }
    end_word();
    lines.push_back(line);
  }
  auto letters = [](const std::string& text) {
    return std::count_if(text.begin(), text.end(), [](char c) { return std::isalpha(uint8_t(c)); });
  };
  for (const std::string& line : lines) {
    size_t open = line.find('['), close = line.find(']', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string inside = line.substr(open + 1, close - open - 1);
    while (!inside.empty() && inside.front() == ' ') inside.erase(0, 1);
    while (!inside.empty() && inside.back() == ' ') inside.pop_back();
    if (letters(inside) >= 3) return inside;
  }
  for (const std::string& line : lines)
    if (letters(line) >= 3) return line;
  return {};
}

void WebFrontend::AnnounceTitle() {
  auto now = WallClock::now();
  heading_due_ = true;
  if (now - last_heading_ < kHeadingEvery) return;
  heading_due_ = false;
  last_heading_ = now;
  if (pc::vga::CurrentMode() != pc::vga::DisplayMode::kText) return;
  std::string heading = ScreenHeading();
  if (heading.empty() || heading == announced_) return;
  announced_ = heading;
  PageScreenTitle(pc::cp437::ToUtf8(heading).c_str());
}

void WebFrontend::ShowScreenshot(const std::string& path) {
  web::IgnoreFile(path.substr(path.rfind('/') + 1));
  Draw(true);
  PageScreenshot(path.c_str());
}

void WebFrontend::OnOutput(int handle, std::string_view bytes) {
  PageOutput(handle, HostTextFromDos(bytes, &held_cr_[handle == 2 ? 1 : 0]).c_str());
}

void WebFrontend::Close() {
  if (!open_) return;
  open_ = false;
  SendAudio();
  web::StopFileWatch();
  pc::host::SetWaitHook(nullptr);
  pc::SetMaxLead(kActiveLead);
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

extern "C" {
// The 25 rows as displayed, for the page's tests and for what the reader's screen reader is told.
EMSCRIPTEN_KEEPALIVE const char* zeb_web_screen_text() {
  static std::string text;
  text.clear();
  for (const std::string& row : pc::vga::DisplayedText()) text += pc::cp437::ToUtf8(row) + "\n";
  return text.c_str();
}
}
