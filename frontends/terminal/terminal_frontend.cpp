// Reading an issue in a terminal (over SSH, say): the text screen as coloured characters, pictures as
// half blocks, keys from the terminal's byte stream.
#include <cstdlib>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>

#include "frontends/frontend.h"
#include "pc/host/quoted_name.h"
#include "frontends/terminal/capabilities.h"
#include "frontends/preview/error_overlay.h"
#include "frontends/preview/preview_link.h"
#include "frontends/terminal/host_text.h"
#include "frontends/terminal/input_parser.h"
#include "frontends/terminal/screen.h"
#include "frontends/terminal/tty.h"
#include "frontends/window/audio_device.h"
#include "frontends/window/sdl_library.h"
#include "pc/core/clock.h"
#include "pc/chips/keyboard/keyboard.h"
#include "pc/chips/vga/vga.h"
#include "pc/firmware/dos/programs.h"

namespace frontends {
namespace {

using WallClock = std::chrono::steady_clock;
using pc::keyboard::Key;

constexpr auto kPaintEvery = std::chrono::milliseconds(33);
// How far the machine runs ahead of the wall clock here: the clock's own lead (the sound is mixed every
// 5 ms of the machine's time, and the sound ring covers both).
constexpr auto kLead = std::chrono::milliseconds(10 + 5);
constexpr auto kReadEvery = std::chrono::milliseconds(5);
// An Esc with nothing after it for this long was the Esc key, not the start of a sequence.
constexpr auto kEscapeWait = std::chrono::milliseconds(40);
// Terminals send no releases; a key is let go this long after it went down.
constexpr uint64_t kHoldMs = 30;
constexpr Key kLeftShift{0x2A, false}, kLeftCtrl{0x1D, false}, kLeftAlt{0x38, false};
// Characters no key of a US board types travel with the extra key of European boards.
constexpr Key kNationalKey{0x56, false};

struct Stroke {
  Key key;
  bool shift = false, ctrl = false, alt = false;
  std::optional<uint8_t> typed;
};

class TerminalFrontend final : public Frontend {
 public:
  explicit TerminalFrontend(const Options& options) : options_(options) {}
  ~TerminalFrontend() override { Close(); }

  bool Open(std::string& error) override;
  void OnRetrace() override;
  void OnOutput(int handle, std::string_view bytes) override;
  void Close() override;

 private:
  void ReadInput();
  void Queue(const terminal::InputEvent& event);
  void AdvanceStrokes();
  terminal::Screen Snapshot(int columns, int rows);
  void Repaint();

  Options options_;
  bool open_ = false;
  terminal::InputParser parser_;
  std::deque<Stroke> strokes_;
  bool stroke_down_ = false;
  Stroke current_;
  pc::Ticks release_at_ = 0;
  terminal::Screen shown_;      // what the terminal shows now
  terminal::Screen last_text_;  // the text screen at 80 columns, for leaving it behind at the end
  bool last_was_text_ = true;
  pc::vga::Frame frame_;
  std::string stdout_held_, stderr_held_;
  WallClock::time_point last_paint_{}, last_read_{}, last_input_{};
  // What the terminal shows was painted from this display version at this size.
  bool painted_ = false;
  uint64_t painted_version_ = 0;
  uint64_t painted_error_version_ = 0;  // the live preview's build error painted over it
  int painted_columns_ = 0, painted_rows_ = 0;
  bool signal_seen_ = false;
  bool ascii_ = false, colour_ = true;
};

bool TerminalFrontend::Open(std::string& error) {
  if (!isatty(STDOUT_FILENO)) {
    error = "standard output is not a terminal";
    return false;
  }
  if (auto refused = terminal::RefusedTerminal(std::getenv("TERM"))) {
    error = *refused;
    return false;
  }
  ascii_ = !terminal::LocaleIsUtf8();
  colour_ = terminal::ColourWanted(std::getenv("NO_COLOR"), std::getenv("TERM"));
  // A terminal reader hears the issue as a window reader does, through the desktop's sound where there is
  // one (over SSH there usually is none: the issue then says so once and runs silent).
  if (options_.audio) {
    std::string why;
    if (window::LoadSdl(why)) OpenAudioDeviceOrSayWhy(kLead);
    else
      std::fprintf(stderr, "%s: no sound (%s); going on without it\n",
                   pc::host::QuotedName(program_invocation_short_name).c_str(), why.c_str());
  }
  if (!terminal::EnterTerminal(error)) {
    CloseAudioDevice();
    return false;
  }
  terminal::SetColourDepth(colour_ ? terminal::ColourDepthFor(std::getenv("COLORTERM"), std::getenv("TERM"))
                                   : terminal::ColourDepth::kNone);
  open_ = true;
  shown_ = terminal::Screen{};
  return true;
}

void TerminalFrontend::OnRetrace() {
  if (!open_) return;
  if (int sig = terminal::PendingSignal(); sig != 0 && !signal_seen_) {
    signal_seen_ = true;
    pc::RequestQuit(128 + sig);
  }
  if (terminal::TakeResumed()) {
    shown_ = terminal::Screen{};
    painted_ = false;
  }
  auto now = WallClock::now();
  if (pc::GetSpeed() == pc::Speed::kReal || now - last_read_ >= kReadEvery) ReadInput();
  AdvanceStrokes();
  if (now - last_paint_ >= kPaintEvery) Repaint();
}

void TerminalFrontend::OnOutput(int handle, std::string_view bytes) {
  // DOS puts standard output on the screen as well, so the screen shows it while the program runs.
  (handle == 2 ? stderr_held_ : stdout_held_).append(bytes);
}

void TerminalFrontend::Close() {
  CloseAudioDevice();
  if (!open_) return;
  open_ = false;
  // What the program last wrote may have come after the last retrace we painted.
  int columns = 80, rows = 25;
  terminal::TerminalSize(columns, rows);
  Snapshot(columns, rows);
  terminal::LeaveTerminal();
  if (last_was_text_) {
    terminal::WriteAll(STDOUT_FILENO,
                       terminal::FinalRows(ascii_ ? terminal::AsciiScreen(last_text_, colour_) : last_text_));
  } else if (!stdout_held_.empty()) {
    terminal::HostText text;
    terminal::WriteAll(STDOUT_FILENO, text.Convert(stdout_held_) + text.Finish());
  }
  if (!stderr_held_.empty()) {
    terminal::HostText text;
    terminal::WriteAll(STDERR_FILENO, text.Convert(stderr_held_) + text.Finish());
  }
  stdout_held_.clear();
  stderr_held_.clear();
}

void TerminalFrontend::ReadInput() {
  auto now = WallClock::now();
  last_read_ = now;
  std::string bytes;
  terminal::ReadAvailable(bytes);
  std::vector<terminal::InputEvent> events;
  if (!bytes.empty()) {
    last_input_ = now;
    events = parser_.Feed(bytes);
  } else if (parser_.Waiting() && now - last_input_ >= kEscapeWait) {
    events = parser_.Timeout();
  }
  for (const terminal::InputEvent& event : events) Queue(event);
}

void TerminalFrontend::Queue(const terminal::InputEvent& event) {
  using Kind = terminal::InputEvent::Kind;
  if (event.kind == Kind::kInterrupt && !pc::dos::ChildOnScreen()) {
    pc::RequestQuit(130);
    return;
  }
  Stroke stroke;
  if (event.kind == Kind::kInterrupt) {
    // A program on the screen has the keyboard: Ctrl+C is its key, as on any terminal.
    stroke.key = *pc::keyboard::KeyByName("C");
    stroke.ctrl = true;
    strokes_.push_back(stroke);
    return;
  }
  stroke.shift = event.shift;
  stroke.ctrl = event.ctrl;
  stroke.alt = event.alt;
  if (event.kind == Kind::kKey) {
    stroke.key = event.key;
  } else if (auto us = pc::keyboard::StrokeForChar(event.ch)) {
    stroke.key = us->key;
    stroke.shift = stroke.shift || us->shift;
  } else {
    stroke.key = kNationalKey;
    stroke.typed = event.ch;
  }
  strokes_.push_back(stroke);
}

void TerminalFrontend::AdvanceStrokes() {
  if (stroke_down_ && pc::Now() >= release_at_) {
    pc::keyboard::Up(current_.key);
    if (current_.alt) pc::keyboard::Up(kLeftAlt);
    if (current_.ctrl) pc::keyboard::Up(kLeftCtrl);
    if (current_.shift) pc::keyboard::Up(kLeftShift);
    stroke_down_ = false;
  }
  if (stroke_down_ || strokes_.empty()) return;
  current_ = strokes_.front();
  strokes_.pop_front();
  if (current_.shift) pc::keyboard::Down(kLeftShift);
  if (current_.ctrl) pc::keyboard::Down(kLeftCtrl);
  if (current_.alt) pc::keyboard::Down(kLeftAlt);
  pc::keyboard::Down(current_.key, current_.typed);
  release_at_ = pc::Now() + pc::TicksFromMs(kHoldMs);
  stroke_down_ = true;
}

terminal::Screen TerminalFrontend::Snapshot(int columns, int rows) {
  if (pc::vga::CurrentMode() == pc::vga::DisplayMode::kText) {
    std::vector<pc::vga::TextCell> cells = pc::vga::DisplayedCells();
    uint32_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = pc::vga::TextColour(i) & 0xFFFFFF;
    bool blink = true;
    for (const pc::vga::TextCell& cell : cells) {
      if (cell.attr & 0x80) {
        pc::vga::Render(frame_);
        blink = terminal::BlinkEnabled(cells, palette, frame_);
        break;
      }
    }
    last_text_ = terminal::TextScreen(cells, palette, blink, pc::vga::DisplayedCursor());
    last_was_text_ = true;
    return terminal::Fit(last_text_, columns, rows);
  }
  last_was_text_ = false;
  pc::vga::Render(frame_);
  return terminal::HalfBlockScreen(frame_, columns, rows);
}

void TerminalFrontend::Repaint() {
  last_paint_ = WallClock::now();
  int columns = 80, rows = 25;
  terminal::TerminalSize(columns, rows);
  // Nothing is looked at again while the card shows the same picture at the same size.
  uint64_t version = pc::vga::DisplayVersion();
  if (painted_ && version == painted_version_ && columns == painted_columns_ && rows == painted_rows_ &&
      preview::ErrorVersion() == painted_error_version_)
    return;
  painted_error_version_ = preview::ErrorVersion();
  painted_ = true;
  painted_version_ = version;
  painted_columns_ = columns;
  painted_rows_ = rows;
  terminal::Screen next = Snapshot(columns, rows);
  preview::DrawErrorOverlay(next, preview::ErrorText());
  if (ascii_) next = terminal::AsciiScreen(next, colour_);
  // Cropped without a word, the reader would take the missing rows for the magazine's own.
  if (std::string notice = terminal::SmallTerminalNotice(columns, rows); !notice.empty() && rows > 0) {
    for (int x = 0; x < columns; ++x) {
      terminal::Cell& cell = next.At(x, rows - 1);
      cell.ch = x < int(notice.size()) ? char32_t(notice[size_t(x)]) : U' ';
      cell.fg = 0x000000;
      cell.bg = 0xFFFF55;
      cell.blink = false;
    }
  }
  std::string bytes = terminal::Paint(shown_, next);
  if (!bytes.empty()) terminal::WriteAll(STDOUT_FILENO, bytes);
  shown_ = std::move(next);
}

}  // namespace

std::unique_ptr<Frontend> MakeTerminalFrontend(const Options& options) {
  return std::make_unique<TerminalFrontend>(options);
}

}  // namespace frontends
