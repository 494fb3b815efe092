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
#include "pc/host.h"
#include "pc/vga/vga_state.h"

namespace pc::vga::detail {
namespace {

struct Timing {
  uint64_t dot_hz;
  uint32_t dots_per_line;
  uint32_t shown_dots;
  uint32_t lines;
  uint32_t shown_lines;
  uint32_t retrace_line;
  uint32_t retrace_lines;
  friend bool operator==(const Timing&, const Timing&) = default;
};
constexpr Timing kTiming70Hz = {25175000, 800, 640, 449, 400, 412, 2};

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
  return {was.dot_hz, was.dots_per_line, was.shown_dots, total, shown, retrace, retrace_lines};
}

struct Beam {
  Timing timing = kTiming70Hz;
  Ticks origin = 0;
  uint64_t frames = 0;
  uint64_t next_frame = 0;  // the frame whose retrace the event waits for
  EventId retrace_event = 0;
  EventId display_event = 0;
  bool running = false;
} beam;

uint64_t FrameDots() { return uint64_t(beam.timing.dots_per_line) * beam.timing.lines; }

// Every status read goes through these two, so the common case (days of virtual time within one beam)
// stays in 64-bit arithmetic; the wide form keeps any longer run exact.
uint64_t DotsAt(Ticks t) {
  uint64_t elapsed = t - beam.origin;
  if (elapsed < UINT64_MAX / beam.timing.dot_hz) return elapsed * beam.timing.dot_hz / kPitHz;
  return uint64_t((unsigned __int128)elapsed * beam.timing.dot_hz / kPitHz);
}

// The first tick at which the dot count has reached `dot`.
Ticks TickOfDot(uint64_t dot) {
  uint64_t hz = beam.timing.dot_hz;
  if (dot < (UINT64_MAX - hz) / kPitHz) return beam.origin + (dot * kPitHz + hz - 1) / hz;
  unsigned __int128 scaled = (unsigned __int128)dot * kPitHz;
  return beam.origin + Ticks((scaled + hz - 1) / hz);
}

uint64_t RetraceDot(uint64_t frame) {
  return frame * FrameDots() + uint64_t(beam.timing.retrace_line) * beam.timing.dots_per_line;
}

void ArmRetrace();

// A palette written during the blanking shows in the whole next frame, as on the monitor.
void OnDisplayStart() {
  beam.display_event = 0;
  State& s = S();
  s.shown_dac = s.dac.rgb;
}

void OnRetrace() {
  beam.retrace_event = 0;
  ++beam.frames;
  ++beam.next_frame;
  ArmRetrace();
  beam.display_event = Schedule(TickOfDot(beam.next_frame * FrameDots()), OnDisplayStart);
  host::NotifyRetrace();
}

void ArmRetrace() { beam.retrace_event = Schedule(TickOfDot(RetraceDot(beam.next_frame)), OnRetrace); }
}  // namespace

void StartTiming() {
  beam = Beam{};
  beam.timing = TimingFromRegisters(kTiming70Hz);
  beam.origin = Now();
  beam.running = true;
  S().shown_dac = S().dac.rgb;
  ArmRetrace();
}

void StopTiming() {
  Cancel(beam.retrace_event);
  Cancel(beam.display_event);
  beam.retrace_event = beam.display_event = 0;
  beam.running = false;
}

void RetimeBeam() {
  if (!beam.running) return;
  Timing timing = TimingFromRegisters(beam.timing);
  if (timing == beam.timing) return;
  Cancel(beam.retrace_event);
  Cancel(beam.display_event);
  beam.display_event = 0;
  beam.timing = timing;
  beam.origin = Now();
  beam.next_frame = 0;
  ArmRetrace();
}

uint8_t InputStatus() {
  const Timing& t = beam.timing;
  uint64_t pos = DotsAt(Now()) % FrameDots();
  uint32_t line = uint32_t(pos / t.dots_per_line);
  uint32_t dot = uint32_t(pos % t.dots_per_line);
  uint8_t status = 0;
  if (line >= t.shown_lines || dot >= t.shown_dots) status |= 0x01;
  if (line >= t.retrace_line && line < t.retrace_line + t.retrace_lines) status |= 0x08;
  return status;
}

Ticks NextStatusChange() {
  const Timing& t = beam.timing;
  uint64_t dots = DotsAt(Now());
  uint64_t frame_start = dots - dots % FrameDots();
  uint64_t pos = dots - frame_start;
  uint32_t line = uint32_t(pos / t.dots_per_line);
  uint32_t dot = uint32_t(pos % t.dots_per_line);
  uint64_t next;  // in dots from the frame start
  auto line_start = [&](uint32_t l) { return uint64_t(l) * t.dots_per_line; };
  if (line < t.shown_lines && dot < t.shown_dots) {
    next = line_start(line) + t.shown_dots;  // horizontal blanking begins
  } else if (line + 1 < t.shown_lines) {
    next = line_start(line + 1);  // the next line's display begins
  } else if (line < t.retrace_line) {
    next = line_start(t.retrace_line);
  } else if (line < t.retrace_line + t.retrace_lines) {
    next = line_start(t.retrace_line + t.retrace_lines);
  } else {
    next = FrameDots();  // the next frame's first line
  }
  return TickOfDot(frame_start + next);
}

Ticks NextPollTime() {
  // At most a line at a time, so that one look at the status just after a wait still finds the beam in
  // the interval the wait ended in (the two retrace lines, say), as it would on the hardware.
  Ticks line_later = TickOfDot(DotsAt(Now()) + beam.timing.dots_per_line);
  Ticks change = NextStatusChange();
  return change < line_later ? change : line_later;
}

uint64_t Frames() { return beam.frames; }

}  // namespace pc::vga::detail
