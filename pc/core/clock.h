// The virtual clock, counted in PIT input ticks, and the one event queue every device schedules on.
// Time passes only inside time-passing calls; due events run there, in time order, between two
// statements of the program — never inside one.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace pc {

using Ticks = uint64_t;
constexpr uint64_t kPitHz = 1193182;

constexpr Ticks TicksFromMs(uint64_t ms) { return ms * kPitHz / 1000; }
constexpr Ticks TicksFromUs(uint64_t us) { return us * kPitHz / 1000000; }
constexpr uint64_t MsFromTicks(Ticks t) { return t * 1000 / kPitHz; }

namespace pic {
void Service();
namespace detail {
extern bool any_request;
}
}  // namespace pic
namespace detail {
// What every time-passing call looks at first. A status poll passes time tens of thousands of times a
// virtual second, mostly to a moment before anything falls due; that case stays inline.
struct HotClock {
  Ticks now = 0;
  // Below this nothing falls due and, at real speed, the pace needs no look at the wall clock.
  Ticks free_until = UINT64_MAX;
  bool quitting = false;  // a quit was asked for: every move goes the whole way
};
extern HotClock hot_clock;
void AdvanceToSlow(Ticks target);
}  // namespace detail

inline Ticks Now() { return detail::hot_clock.now; }

using EventId = uint64_t;
// Events at the same time run in the order they were scheduled. A device's event is a plain function,
// called straight from the queue; anything else callable is kept beside it.
EventId Schedule(Ticks when, void (*action)());
EventId ScheduleCallable(Ticks when, std::function<void()> action);
template <class F>
requires(!std::is_convertible_v<F, void (*)()>) EventId Schedule(Ticks when, F&& action) {
  return ScheduleCallable(when, std::function<void()>(std::forward<F>(action)));
}
void Cancel(EventId id);
Ticks NextEventTime();  // UINT64_MAX when nothing is scheduled

// The time-passing calls. Each runs every event due up to the target time, then sets the clock to it.
inline void AdvanceTo(Ticks target) {
  detail::HotClock& c = detail::hot_clock;
  if (c.quitting || target < c.now || target >= c.free_until) return detail::AdvanceToSlow(target);
  c.now = target;
  if (pic::detail::any_request) pic::Service();
}
void PassTime(Ticks duration);
// One step of a busy wait on a variable an interrupt changes: on to the next due event, at most 1 ms.
void Spin();

enum class Speed { kReal, kFast };
void SetSpeed(Speed speed);
Speed GetSpeed();
// Real speed: how far the machine may run ahead of the wall clock before it sleeps (10 ms unless set).
// Every sleep costs the host a wake-up; every millisecond of lead is one a key pressed just then waits
// before the machine's time reaches it. A host that hears input at once can let it grow while none comes.
void SetMaxLead(std::chrono::microseconds lead);
// Real speed: sleeps until the machine is at most `ahead` in front of the wall clock, so that what it
// shows at this moment of its time is shown near that moment of the reader's. Calls no event.
void CatchUpWithWall(std::chrono::microseconds ahead);
// Real speed: how far the machine's present is in front of the wall clock (0 when behind, or at fast
// speed). A host that shows the picture later itself, at that moment, spares the machine a sleep.
std::chrono::microseconds AheadOfWall();

// The host asked the program to end (window closed, script ended or failed). The next time-passing call
// in the main program throws HostQuit; the runtime catches it and runs the program's exit procedures.
struct HostQuit {
  int exit_status;
};
void RequestQuit(int exit_status);
bool QuitRequested();
int QuitStatus();
// While the exit procedures run, the program must be able to pass time without being stopped again.
void SuppressQuit(bool suppress);

// At boot: an empty queue, the clock at the given time, no quit pending.
void ResetClock(Ticks start);

}  // namespace pc
