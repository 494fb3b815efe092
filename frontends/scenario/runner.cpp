#include "frontends/scenario/runner.h"

#include <cstdio>
#include <iterator>

#include "frontends/png/png_writer.h"
#include "frontends/window/mouse_overlay.h"
#include "pc/host/host_files.h"
#include "pc/host/cp437/cp437.h"
#include "pc/firmware/mouse/mouse.h"

namespace frontends::scenario {
namespace {
using pc::vga::DisplayMode;

// A person's key press: down, up 30 ms later, the next key 30 ms after that. Modifiers go down a little
// before the key and come up a little after it, as fingers do.
constexpr pc::Ticks kHoldTicks = pc::TicksFromMs(30);
constexpr pc::Ticks kGapTicks = pc::TicksFromMs(30);
constexpr pc::Ticks kModifierLeadTicks = pc::TicksFromMs(10);

// The mouse driver's virtual screen in the text modes is 640x200: 8 units a column, 8 a row.
constexpr int kUnitsPerColumn = 8;
constexpr int kUnitsPerRow = 8;

// The displayed rows, with character 00h as the blank it shows as.
std::vector<std::string> Rows() {
  auto rows = pc::vga::DisplayedText();
  for (auto& row : rows)
    for (char& ch : row)
      if (ch == '\0') ch = ' ';
  return rows;
}

std::string TrimRight(std::string_view s) {
  size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  return std::string(s.substr(0, end));
}

std::string Quoted(std::string_view cp437) { return "\"" + pc::cp437::ToUtf8(cp437) + "\""; }

int RowHolding(const std::vector<std::string>& rows, const std::string& text) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].find(text) != std::string::npos) return int(i) + 1;
  return 0;
}

// What a person would report seeing when a text check fails.
std::string ScreenSeen() {
  DisplayMode mode = pc::vga::CurrentMode();
  auto rows = Rows();
  if (mode != DisplayMode::kText || rows.empty()) return "mode " + ModeName(mode) + " (no text)";
  std::string seen = "this screen:";
  bool any = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string row = TrimRight(rows[i]);
    if (row.empty()) continue;
    any = true;
    std::string number = std::to_string(i + 1);
    if (number.size() < 2) number = " " + number;
    seen += "\n  " + number + " |" + pc::cp437::ToUtf8(row);
  }
  return any ? seen : "a blank screen";
}

std::string Describe(const Command& c) {
  switch (c.op) {
    case Op::kUntilText: return "text " + Quoted(c.text) + " within " + DurationText(c.duration);
    case Op::kUntilMode: return "mode " + ModeName(c.mode) + " within " + DurationText(c.duration);
    default: return "?";
  }
}
// How a command reads in the script, enough to find it there.
std::string CommandText(const Command& c) {
  switch (c.op) {
    case Op::kWait: return "wait " + DurationText(c.duration);
    case Op::kKey: return "key";
    case Op::kType: return "type";
    case Op::kDown: return "down";
    case Op::kUp: return "up";
    case Op::kClick: return "click";
    case Op::kMouse: return "mouse";
    case Op::kUntilText: return "until text " + Quoted(c.text);
    case Op::kUntilMode: return "until mode " + ModeName(c.mode);
    case Op::kExpectRow: return "expect row " + std::to_string(c.y) + " " + Quoted(c.text);
    case Op::kExpectText: return "expect text " + Quoted(c.text);
    case Op::kExpectNoText: return "expect no text " + Quoted(c.text);
    case Op::kExpectMode: return "expect mode " + ModeName(c.mode);
    case Op::kExpectFile: return "expect file " + c.path;
    case Op::kScreenshot: return "screenshot " + c.path;
    case Op::kDump: return "dump " + c.path;
    case Op::kQuit: return "quit";
  }
  return "?";
}
}  // namespace

Runner::Runner(std::vector<Command> commands, Report report)
    : commands_(std::move(commands)), report_(std::move(report)) {}

void Runner::Start() {
  stopped_ = false;
  failed_ = false;
  waiting_frames_ = waiting_until_ = false;
  pending_.clear();
  pending_.push_back(pc::Schedule(pc::Now(), [this] {
    if (!stopped_) RunFrom(0);
  }));
}

void Runner::Stop() {
  stopped_ = true;
  waiting_frames_ = waiting_until_ = false;
  for (pc::EventId id : pending_) pc::Cancel(id);
  pending_.clear();
}

void Runner::RunFrom(size_t index) {
  // Whatever an earlier step scheduled has run by now; only this step's events are worth cancelling.
  pending_.clear();
  current_ = index;
  while (!stopped_ && current_ < commands_.size()) {
    if (!Execute(commands_[current_])) return;
    ++current_;
  }
  if (!stopped_) Finish();
}

void Runner::Finish() {
  Stop();
  pc::RequestQuit(0);
}

void Runner::Later(pc::Ticks delay, std::function<void()> action) {
  pending_.push_back(pc::Schedule(pc::Now() + delay, [this, action = std::move(action)] {
    if (!stopped_) action();
  }));
}

void Runner::After(pc::Ticks delay, size_t next) {
  Later(delay, [this, next] { RunFrom(next); });
}

void Runner::ProgramEnded() {
  if (stopped_) return;
  size_t first = current_;
  if (first < commands_.size() && !waiting_until_) ++first;  // under way, not a check left waiting
  // Waits left over only give the program time to end, which it has done.
  while (first < commands_.size() && commands_[first].op == Op::kWait) ++first;
  if (first < commands_.size()) {
    const Command& c = commands_[first];
    Tell(c, "the program ended before this command ran (" + CommandText(c) + ")");
    failed_ = true;
  }
  Stop();
}

void Runner::Resume() {
  if (stopped_) return;
  waiting_frames_ = waiting_until_ = false;
  pending_.clear();
  size_t at = current_;
  pending_.push_back(pc::Schedule(pc::Now(), [this, at] {
    if (!stopped_) RunFrom(at);
  }));
}

void Runner::Fail(const Command& c, const std::string& what) {
  Tell(c, what);
  failed_ = true;
  Stop();
  pc::RequestQuit(kFailedStatus);
}

void Runner::Tell(const Command& c, const std::string& what) {
  std::string message = "scenario:" + std::to_string(c.line) + ": " + what + "\n";
  if (report_) {
    report_(message);
  } else {
    std::fflush(stdout);
    std::fputs(message.c_str(), stderr);
    std::fflush(stderr);
  }
}

bool Runner::UntilHolds(const Command& c) {
  if (c.op == Op::kUntilMode) return pc::vga::CurrentMode() == c.mode;
  if (pc::vga::CurrentMode() != DisplayMode::kText) return false;
  return RowHolding(Rows(), c.text) != 0;
}

void Runner::FailUntil(const Command& c) {
  if (c.op == Op::kUntilMode) Fail(c, "expected " + Describe(c) + ", saw mode " + ModeName(pc::vga::CurrentMode()));
  else Fail(c, "expected " + Describe(c) + ", saw " + ScreenSeen());
}

pc::Ticks Runner::SchedulePresses(const std::vector<Press>& presses) {
  pc::Ticks t = 0;
  for (const Press& p : presses) {
    if (p.pause) {
      Later(t, [] { pc::keyboard::PressPause(); });
      t += kHoldTicks + kGapTicks;
      continue;
    }
    for (auto m : p.modifiers) Later(t, [m] { pc::keyboard::Down(m); });
    if (!p.modifiers.empty()) t += kModifierLeadTicks;
    auto key = p.key;
    auto typed = p.typed;
    Later(t, [key, typed] { pc::keyboard::Down(key, typed); });
    t += kHoldTicks;
    Later(t, [key] { pc::keyboard::Up(key); });
    if (!p.modifiers.empty()) {
      t += kModifierLeadTicks;
      auto modifiers = p.modifiers;
      Later(t, [modifiers] {
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) pc::keyboard::Up(*it);
      });
    }
    t += kGapTicks;
  }
  return t;
}

bool Runner::Execute(const Command& c) {
  switch (c.op) {
    case Op::kWait: return Wait(c);
    case Op::kKey:
    case Op::kType: After(SchedulePresses(c.presses), current_ + 1); return false;
    case Op::kDown: pc::keyboard::Down(c.presses[0].key); return true;
    case Op::kUp: pc::keyboard::Up(c.presses[0].key); return true;
    case Op::kClick: return Click(c);
    case Op::kMouse: pc::mouse::Move(c.x, c.y); return true;
    case Op::kUntilText:
    case Op::kUntilMode: return StartUntil(c);
    case Op::kExpectRow: return ExpectRow(c);
    case Op::kExpectText:
    case Op::kExpectNoText: return ExpectText(c);
    case Op::kExpectMode:
      if (pc::vga::CurrentMode() != c.mode) {
        Fail(c, "expected mode " + ModeName(c.mode) + ", saw mode " + ModeName(pc::vga::CurrentMode()));
        return false;
      }
      return true;
    case Op::kExpectFile: return ExpectFile(c);
    case Op::kScreenshot: return Screenshot(c);
    case Op::kDump: return Dump(c);
    case Op::kQuit: Finish(); return false;
  }
  return true;
}

bool Runner::Wait(const Command& c) {
  if (c.duration.amount == 0) return true;
  if (c.duration.frames) {
    waiting_frames_ = true;
    frames_target_ = pc::vga::FrameCount() + c.duration.amount;
  } else {
    After(pc::TicksFromMs(c.duration.amount), current_ + 1);
  }
  return false;
}

bool Runner::Click(const Command& c) {
  auto button = c.right_button ? pc::mouse::Button::kRight : pc::mouse::Button::kLeft;
  pc::mouse::MoveTo((c.x - 1) * kUnitsPerColumn + kUnitsPerColumn / 2, (c.y - 1) * kUnitsPerRow + kUnitsPerRow / 2);
  pc::mouse::Press(button);
  Later(kHoldTicks, [button] { pc::mouse::Release(button); });
  After(kHoldTicks + kGapTicks, current_ + 1);
  return false;
}

bool Runner::StartUntil(const Command& c) {
  if (UntilHolds(c)) return true;
  waiting_until_ = true;
  until_limit_in_frames_ = c.duration.frames;
  if (c.duration.frames) {
    until_frame_limit_ = pc::vga::FrameCount() + c.duration.amount;
  } else {
    until_deadline_ = pc::Schedule(pc::Now() + pc::TicksFromMs(c.duration.amount), [this, &c] {
      if (!stopped_ && waiting_until_) {
        waiting_until_ = false;
        FailUntil(c);
      }
    });
    pending_.push_back(until_deadline_);
  }
  return false;
}

bool Runner::ExpectRow(const Command& c) {
  auto rows = Rows();
  if (pc::vga::CurrentMode() != DisplayMode::kText || rows.size() < size_t(c.y)) {
    Fail(c, "expected row " + std::to_string(c.y) + " " + Quoted(TrimRight(c.text)) + ", saw " + ScreenSeen());
    return false;
  }
  std::string seen = TrimRight(rows[size_t(c.y) - 1]);
  if (seen != TrimRight(c.text)) {
    Fail(c, "expected row " + std::to_string(c.y) + " " + Quoted(TrimRight(c.text)) + ", saw " + Quoted(seen));
    return false;
  }
  return true;
}

bool Runner::ExpectText(const Command& c) {
  bool text_mode = pc::vga::CurrentMode() == DisplayMode::kText;
  int row = text_mode ? RowHolding(Rows(), c.text) : 0;
  if (c.op == Op::kExpectText && row == 0) {
    Fail(c, "expected text " + Quoted(c.text) + ", saw " + ScreenSeen());
    return false;
  }
  if (c.op == Op::kExpectNoText && row != 0) {
    Fail(c, "expected no text " + Quoted(c.text) + ", saw it on row " + std::to_string(row));
    return false;
  }
  return true;
}

bool Runner::ExpectFile(const Command& c) {
  std::optional<std::string> bytes = pc::hostfile::Read(c.path);
  if (!bytes) {
    Fail(c, "expected file " + c.path + ", saw no such file in the current directory");
    return false;
  }
  if (c.has_contains) {
    if (bytes->find(c.text) == std::string::npos) {
      Fail(c, "expected file " + c.path + " to contain " + Quoted(c.text) + ", saw " + std::to_string(bytes->size()) +
                  " bytes without it");
      return false;
    }
  }
  return true;
}

bool Runner::Screenshot(const Command& c) {
  pc::vga::Frame frame;
  pc::vga::Render(frame);
  // The driver's cursor is not in video memory; a person sees it over the picture all the same.
  window::DrawMouseCursor(frame, pc::vga::CurrentMode(), pc::mouse::Cursor());
  std::string error;
  if (!WritePng(c.path, frame, error)) {
    Fail(c, "expected to write a screenshot, saw " + error);
    return false;
  }
  return true;
}

bool Runner::Dump(const Command& c) {
  auto rows = Rows();
  if (pc::vga::CurrentMode() != DisplayMode::kText || rows.empty()) {
    Fail(c, "expected a text screen to dump, saw mode " + ModeName(pc::vga::CurrentMode()));
    return false;
  }
  std::string text;
  for (const auto& row : rows) text += pc::cp437::ToUtf8(TrimRight(row)) + "\n";
  if (!pc::hostfile::Write(c.path, text)) {
    Fail(c, "expected to write " + c.path + ", saw it could not be written");
    return false;
  }
  return true;
}

void Runner::OnRetrace() {
  if (stopped_) return;
  if (waiting_frames_) {
    if (pc::vga::FrameCount() < frames_target_) return;
    waiting_frames_ = false;
    RunFrom(current_ + 1);
    return;
  }
  if (!waiting_until_) return;
  const Command& c = commands_[current_];
  if (UntilHolds(c)) {
    waiting_until_ = false;
    if (!until_limit_in_frames_) pc::Cancel(until_deadline_);
    RunFrom(current_ + 1);
  } else if (until_limit_in_frames_ && pc::vga::FrameCount() >= until_frame_limit_) {
    waiting_until_ = false;
    FailUntil(c);
  }
}

}  // namespace frontends::scenario
