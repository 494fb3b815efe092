// The beam: where the CRT controller is in the frame at a given virtual time, the input status bits
// that follow from it, the event at the start of every vertical retrace, and the moment the DAC is
// caught for the frame: the start of the first shown line, when the beam begins to draw with it.
//
// Text mode 3 and mode 13h share one timing: a 25.175 MHz dot clock, 800 dots a line (640 shown,
// then the horizontal blanking), 449 lines a frame: 400 shown, 12 of front porch, 2 of vertical
// retrace, 35 of back porch. That is 31.78 us a line and 70.09 frames a second. The 480-line modes keep
// the line and take their vertical timing from the CRTC as well: the unchained mode's values give 527
// lines of which 480 are shown, 59.7 frames a second. Positions are whole dots counted from the origin
// (set again when the vertical timing changes, as a monitor resynchronises); all arithmetic is integer,
// so no drift accumulates over a long run.
#include "pc/host/host.h"
#include "pc/chips/vga/vga_state.h"

namespace pc::vga::detail {
namespace {

// The horizontal timing is the same in every mode the card is put in here; as constants it turns the
// beam arithmetic of every status read into multiplications.
constexpr uint64_t kDotHz = 25175000;
constexpr uint32_t kDotsPerLine = 800;
constexpr uint32_t kShownDots = 640;

// The vertical timing the CRTC describes: total (register 06h, plus 2), display end, retrace start and
// the retrace end's low four bits. A half-programmed set of values (as while a program rewrites them
// one by one) that has no room for the retrace keeps the timing as it was.
Timing TimingFromRegisters(const Timing& was) {
  const State& s = S();
  uint8_t overflow = s.crtc[kOverflow];
  uint32_t total = (s.crtc[0x06] | (overflow & 1) << 8 | ((overflow >> 5) & 1) << 9) + 2;
  uint32_t retrace = s.crtc[0x10] | ((overflow >> 2) & 1) << 8 | ((overflow >> 7) & 1) << 9;
  uint32_t retrace_lines = ((s.crtc[kVRetraceEnd] & 0x0F) - retrace) & 0x0F;
  if (retrace_lines == 0) retrace_lines = 16;
  uint32_t shown = uint32_t(DisplayedLines());
  if (shown > retrace || retrace + retrace_lines > total) return was;
  return {total, shown, retrace, retrace_lines};
}

constexpr Ticks kBusReadTicks = 1;  // 0.84 us

uint64_t FrameDots() { return uint64_t(kDotsPerLine) * S().beam.timing.lines; }

// Every status read goes through these two, so the common case (days of virtual time within one beam)
// stays in 64-bit arithmetic; the wide form keeps any longer run exact.
[[gnu::always_inline]] inline uint64_t DotsAt(Ticks t) {
  uint64_t elapsed = t - S().beam.origin;
  if (elapsed < UINT64_MAX / kDotHz) return elapsed * kDotHz / kPitHz;
  return uint64_t((unsigned __int128)elapsed * kDotHz / kPitHz);
}

// n / kDotHz for any 64-bit n, as the multiplication by a reciprocal that a compiler makes of it only on
// paths it thinks hot: the divide instruction would cost more than all the rest of a status read.
constexpr uint64_t DivideByDotHz(uint64_t n) {
  constexpr uint64_t kOddPart = kDotHz >> 3;  // 3146875, below 2^22
  static_assert(kOddPart << 3 == kDotHz);
  constexpr uint64_t kReciprocal = 3073336741026266820u;  // 2^83 / kOddPart, rounded up
  return uint64_t((unsigned __int128)(n >> 3) * kReciprocal >> 83);
}
static_assert(DivideByDotHz(kDotHz - 1) == 0 && DivideByDotHz(kDotHz) == 1 && DivideByDotHz(kDotHz * 731 - 1) == 730);
static_assert(DivideByDotHz(UINT64_MAX) == UINT64_MAX / kDotHz &&
              DivideByDotHz(UINT64_MAX / kDotHz * kDotHz - 1) == UINT64_MAX / kDotHz - 1);

// The first tick at which the dot count has reached `dot`.
[[gnu::always_inline]] inline Ticks TickOfDot(uint64_t dot) {
  constexpr uint64_t hz = kDotHz;
  if (dot < (UINT64_MAX - hz) / kPitHz) return S().beam.origin + DivideByDotHz(dot * kPitHz + hz - 1);
  unsigned __int128 scaled = (unsigned __int128)dot * kPitHz;
  return S().beam.origin + Ticks((scaled + hz - 1) / hz);
}

uint64_t RetraceDot(uint64_t frame) {
  return frame * FrameDots() + uint64_t(S().beam.timing.retrace_line) * kDotsPerLine;
}

void ArmRetrace();

// A palette written during the blanking shows in the whole next frame, as on the monitor.
void OnDisplayStart() {
  S().beam.display_event = 0;
  State& s = S();
  s.shown_dac = s.dac.rgb;
}

void OnRetrace() {
  S().beam.retrace_event = 0;
  ++S().beam.frames;
  ++S().beam.next_frame;
  ArmRetrace();
  S().beam.display_event = Schedule(TickOfDot(S().beam.next_frame * FrameDots()), OnDisplayStart);
  host::NotifyRetrace();
}

void ArmRetrace() { S().beam.retrace_event = Schedule(TickOfDot(RetraceDot(S().beam.next_frame)), OnRetrace); }
}  // namespace

void StartTiming() {
  S().beam = Beam{};
  S().stretch = Stretch{};
  S().last_read = {};
  S().beam.timing = TimingFromRegisters(kTiming70Hz);
  S().beam.origin = Now();
  S().beam.running = true;
  S().shown_dac = S().dac.rgb;
  ArmRetrace();
}

void StopTiming() {
  Cancel(S().beam.retrace_event);
  Cancel(S().beam.display_event);
  S().beam.retrace_event = S().beam.display_event = 0;
  S().beam.running = false;
}

void RetimeBeam() {
  if (!S().beam.running) return;
  Timing timing = TimingFromRegisters(S().beam.timing);
  if (timing == S().beam.timing) return;
  Cancel(S().beam.retrace_event);
  Cancel(S().beam.display_event);
  S().beam.display_event = 0;
  S().beam.timing = timing;
  S().beam.origin = Now();
  S().stretch = Stretch{};
  S().beam.next_frame = 0;
  ArmRetrace();
}

namespace {
// The stretch that begins at `from`, where the beam is at (line, dot) of the frame that began at dot
// frame_start: what the status shows there, and when bit 0 or bit 3 next changes.
[[gnu::always_inline]] inline void Fill(Ticks from, uint64_t frame_start, uint32_t line, uint32_t dot) {
  const Timing& t = S().beam.timing;
  uint8_t status = 0;
  if (line >= t.shown_lines || dot >= kShownDots) status |= 0x01;
  if (line >= t.retrace_line && line < t.retrace_line + t.retrace_lines) status |= 0x08;
  uint32_t next_line, next_dot = 0;
  if (line < t.shown_lines && dot < kShownDots) {
    next_line = line;  // horizontal blanking begins
    next_dot = kShownDots;
  } else if (line + 1 < t.shown_lines) {
    next_line = line + 1;  // the next line's display begins
  } else if (line < t.retrace_line) {
    next_line = t.retrace_line;
  } else if (line < t.retrace_line + t.retrace_lines) {
    next_line = t.retrace_line + t.retrace_lines;
  } else {
    next_line = t.lines;  // the next frame's first line
  }
  uint32_t pos = line * kDotsPerLine + dot;
  uint32_t next = next_line * kDotsPerLine + next_dot;
  S().stretch.from = from;
  S().stretch.to = TickOfDot(frame_start + next);
  S().stretch.status = status;
  S().stretch.change_within_line = next - pos <= kDotsPerLine;
  S().stretch.frame_start = frame_start;
  S().stretch.next_line = next_line;
  S().stretch.next_dot = next_dot;
}

[[gnu::noinline]] void Locate(Ticks now) {
  uint64_t dots = DotsAt(now);
  uint64_t frame_start = S().stretch.frame_start;
  if (dots < frame_start || dots - frame_start >= FrameDots()) frame_start = dots - dots % FrameDots();
  uint32_t pos = uint32_t(dots - frame_start);
  Fill(now, frame_start, pos / kDotsPerLine, pos % kDotsPerLine);
}

// At the very tick a stretch ends the beam is less than a tick's worth of dots past the change, and
// every stretch is longer than that: the next stretch follows from where the change lies.
void StepOutOfShownLines();
[[gnu::always_inline]] inline void Step() {
  // Most changes a poll runs into are a shown line's own two: its blanking begins, or the next shown
  // line's display does. Above the retrace neither carries the retrace bit.
  const Timing& t = S().beam.timing;
  uint32_t line = S().stretch.next_line;
  if (line < t.shown_lines) {
    if (S().stretch.next_dot == 0) {
      S().stretch.from = S().stretch.to;
      S().stretch.to = TickOfDot(S().stretch.frame_start + line * kDotsPerLine + kShownDots);
      S().stretch.status = 0;
      S().stretch.change_within_line = true;
      S().stretch.next_dot = kShownDots;
      return;
    }
    if (line + 1 < t.shown_lines) {
      S().stretch.from = S().stretch.to;
      S().stretch.to = TickOfDot(S().stretch.frame_start + (line + 1) * kDotsPerLine);
      S().stretch.status = 0x01;
      S().stretch.change_within_line = true;
      S().stretch.next_line = line + 1;
      S().stretch.next_dot = 0;
      return;
    }
  }
  StepOutOfShownLines();
}

[[gnu::noinline]] void StepOutOfShownLines() {
  if (S().stretch.next_line < S().beam.timing.lines) {
    Fill(S().stretch.to, S().stretch.frame_start, S().stretch.next_line, S().stretch.next_dot);
  } else {
    Fill(S().stretch.to, S().stretch.frame_start + FrameDots(), 0, 0);
  }
}

const Stretch& StretchAt(Ticks now) {
  if (now == S().stretch.to && S().stretch.from < S().stretch.to) Step();
  else if (now < S().stretch.from || now >= S().stretch.to) Locate(now);
  return S().stretch;
}
}  // namespace

uint8_t InputStatus() { return StretchAt(Now()).status; }

Ticks NextStatusChange() { return StretchAt(Now()).to; }

namespace {
// The read most polls make, taken the short way: the last read ended just now, in the middle of a stretch
// that ends within the line, and nothing can fall due or be delivered before this read's own end.
[[gnu::always_inline]] inline bool ReadOnInLine() {
  pc::detail::HotClock& clock = pc::detail::hot_clock;
  Ticks now = clock.now;
  const Stretch& s = S().stretch;
  if (now != S().last_read.at || now < s.from || now >= s.to || s.status != S().last_read.status ||
      !s.change_within_line || s.to + kBusReadTicks >= clock.free_until || clock.quitting || pic::detail::any_request ||
      InterruptDepth() != 0) {
    return false;
  }
  clock.now = s.to;
  Step();
  clock.now += kBusReadTicks;
  S().last_read = {clock.now, S().stretch.status};
  return true;
}
}  // namespace

uint8_t ReadInputStatus() {
  // Reading the status is how a program waits for the beam. A read that follows the last straight away
  // (a polling loop) runs time on to the next change, at most a line, so a wait costs a few reads rather
  // than a scan line's worth of them and ends on the very edge it waited for; a change that came during
  // the last read's own bus cycle is seen where it stands. The first look after time has moved on by other
  // means sees the beam where it is now. Each read takes one ISA bus cycle, as on the machine modelled,
  // except inside an interrupt handler, which must not move the clock under the program it interrupted.
  if (ReadOnInLine()) return S().last_read.status;
  bool polling = Now() == S().last_read.at;
  bool may_pass_time = InterruptDepth() == 0;
  const Stretch* now = &StretchAt(Now());
  if (polling && may_pass_time && now->status == S().last_read.status) {
    Ticks target = now->to;
    if (!now->change_within_line) {
      Ticks line_later = TickOfDot(DotsAt(Now()) + kDotsPerLine);
      if (line_later < target) target = line_later;
    }
    AdvanceTo(target);
    now = &StretchAt(Now());
  }
  uint8_t status = now->status;
  if (may_pass_time) AdvanceTo(Now() + kBusReadTicks);
  S().last_read = {Now(), status};
  return status;
}

namespace {
// A polling loop in the shown lines reads once at every edge of the display enable. When neither value of
// the bit there can end the loop, the reads up to the last such edge before `last_tick` (or the last shown
// line's) are passed over at once; that read's look is taken, and true returned.
bool SkipShownLines(uint8_t mask, uint8_t want, Ticks last_tick) {
  const Timing& t = S().beam.timing;
  if ((0x00 & mask) == want || (0x01 & mask) == want) return false;
  const Stretch& s = StretchAt(Now());
  if (s.status != S().last_read.status || !s.change_within_line || s.next_line >= t.shown_lines || last_tick < s.to) {
    return false;
  }
  uint64_t first = uint64_t(s.next_line) * kDotsPerLine + s.next_dot;
  uint64_t last = uint64_t(t.shown_lines - 1) * kDotsPerLine + kShownDots;
  uint64_t reach = DotsAt(last_tick) - s.frame_start;
  if (reach < last) last = reach;
  uint32_t line = uint32_t(last / kDotsPerLine), dot = last % kDotsPerLine >= kShownDots ? kShownDots : 0;
  if (uint64_t(line) * kDotsPerLine + dot < first) return false;
  Ticks at = TickOfDot(s.frame_start + uint64_t(line) * kDotsPerLine + dot);
  Fill(at, s.frame_start, line, dot);
  AdvanceTo(at + kBusReadTicks);
  S().last_read = {Now(), S().stretch.status};
  return true;
}

// Through a stretch longer than a line (the vertical blanking, say) the loop reads a line apart, each read
// seeing the status it saw before: those reads up to the stretch's end or the next event, in one go.
bool RunOnByLines(const Stretch& s) {
  const pc::detail::HotClock& clock = pc::detail::hot_clock;
  Ticks t = clock.now;
  for (;;) {
    Ticks next = TickOfDot(DotsAt(t) + kDotsPerLine);
    if (next >= s.to || next + kBusReadTicks >= clock.free_until) break;
    t = next + kBusReadTicks;
  }
  if (t == clock.now) return false;
  AdvanceTo(t);
  S().last_read = {t, s.status};
  return true;
}
}  // namespace

void SkipStatusReads(uint8_t mask, uint8_t want) {
  // The reads ReadInputStatus would make, each as it would, while nothing else can come between them: no
  // event falls due, no interrupt waits, no quit. The clock moves as those reads' own time-passing calls
  // would have moved it, and on the same inline path.
  const pc::detail::HotClock& clock = pc::detail::hot_clock;
  if (InterruptDepth() != 0 || Now() != S().last_read.at) return;
  for (;;) {
    if (clock.quitting || pic::detail::any_request || clock.free_until < Now() + 2) return;
    if (SkipShownLines(mask, want, clock.free_until - 2)) continue;
    const Stretch* now = &StretchAt(Now());
    if (now->status == S().last_read.status && !now->change_within_line && RunOnByLines(*now)) continue;
    Ticks at = Now();
    if (now->status == S().last_read.status) {
      at = now->to;
      if (!now->change_within_line) {
        Ticks line_later = TickOfDot(DotsAt(Now()) + kDotsPerLine);
        if (line_later < at) at = line_later;
      }
      now = &StretchAt(at);
    }
    if ((now->status & mask) == want || at + kBusReadTicks >= clock.free_until) return;
    uint8_t status = now->status;
    AdvanceTo(at + kBusReadTicks);
    S().last_read = {Now(), status};
  }
}

namespace {
// A first look (not a poll that saw the display already) that finds a shown line's display on: it ends
// the wait for the display at once, and the next read runs on to the line's blanking start.
bool TakeBlankingStartFromDisplay() {
  const pc::detail::HotClock& clock = pc::detail::hot_clock;
  Ticks now = clock.now;
  if (now == S().last_read.at && S().last_read.status == 0x00) return false;
  const Stretch& s = StretchAt(now);
  if (s.status != 0x00 || s.to + kBusReadTicks >= clock.free_until) return false;
  Ticks at = s.to;
  Step();
  AdvanceTo(at + kBusReadTicks);
  S().last_read = {Now(), S().stretch.status};
  return true;
}

// In the shown lines a loop waiting for blanking starts one by one reads twice a line, each read ending
// a tick past the edge it ran to: the display start of the next line, then its blanking start. From a
// read just past one blanking start, the state after the k-th next follows from the line alone.
uint32_t SkipAlongShownLines(uint32_t count) {
  const pc::detail::HotClock& clock = pc::detail::hot_clock;
  const Timing& t = S().beam.timing;
  const Stretch& s = S().stretch;
  Ticks now = clock.now;
  if (count == 0 || now != S().last_read.at || S().last_read.status != 0x01 || clock.free_until < now + 2 ||
      now < s.from || now >= s.to || s.status != 0x01 || s.next_dot != 0 || s.next_line >= t.shown_lines) {
    return 0;
  }
  // The last read must end before anything falls due: its edge at most at free_until - 2.
  uint64_t reach = DotsAt(clock.free_until - 2) - s.frame_start;
  uint64_t last_line = t.shown_lines - 1;
  if (reach < kShownDots) return 0;
  uint64_t reach_line = (reach - kShownDots) / kDotsPerLine;
  if (reach_line < last_line) last_line = reach_line;
  uint32_t line = s.next_line - 1;
  if (last_line <= line) return 0;
  uint32_t passed = last_line - line < count ? uint32_t(last_line - line) : count;
  uint32_t to_line = line + passed;
  Ticks at = TickOfDot(s.frame_start + uint64_t(to_line) * kDotsPerLine + kShownDots);
  Fill(at, s.frame_start, to_line, kShownDots);
  AdvanceTo(at + kBusReadTicks);
  S().last_read = {Now(), S().stretch.status};
  return passed;
}
}  // namespace

uint32_t SkipBlankingStarts(uint32_t count) {
  const pc::detail::HotClock& clock = pc::detail::hot_clock;
  if (count == 0 || InterruptDepth() != 0 || clock.quitting || pic::detail::any_request) return 0;
  uint32_t passed = TakeBlankingStartFromDisplay() ? 1 : 0;
  return passed + SkipAlongShownLines(count - passed);
}

uint64_t Frames() { return S().beam.frames; }

}  // namespace pc::vga::detail
