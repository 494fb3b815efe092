#include "pc/core/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "pc/host/host.h"
#include "pc/core/interrupts.h"
#include "pc/core/pic.h"

namespace pc {
namespace {
using WallClock = std::chrono::steady_clock;

// The queue is a heap of (time, id, action), ordered by (time, id) so that equal times keep the order of
// scheduling. A device's action is a plain function and travels in the entry itself; any other callable
// waits in a slot beside the heap. A few events are pending at any time and a device schedules one a
// millisecond or more often: neither the heap nor the slots allocate once they have grown to what a run
// needs, and a device's event is called without a move or a copy.
struct Event {
  Ticks when;
  EventId id;
  void (*plain)();  // or null, and the action waits in slots[slot]
  uint32_t slot;
};
struct Later {  // a type rather than a function, so that the heap's sifting has the comparison inline
  bool operator()(const Event& a, const Event& b) const { return a.when != b.when ? a.when > b.when : a.id > b.id; }
};

constexpr std::chrono::microseconds kDefaultLead = std::chrono::milliseconds(10);

struct ClockState {
  EventId next_id = 1;
  std::vector<Event> queue;
  std::vector<std::function<void()>> actions;
  std::vector<uint32_t> free_slots;
  Speed speed = Speed::kFast;
  WallClock::time_point wall_origin{};  // set with the speed and at every reset
  Ticks virtual_origin = 0;
  Ticks pace_unchecked_until = 0;  // real speed: below this virtual time the pace needs no look at the wall
  std::chrono::microseconds max_lead = kDefaultLead;
  bool quit = false;
  int quit_status = 0;
  bool suppress_quit = false;
  int dispatching = 0;
};
// Every member has a constant initialiser, so where the library's vector has one too the state needs no
// guard on the paths every event takes; nothing uses the clock before main.
ClockState state;
ClockState& State() { return state; }
detail::HotClock& Hot() { return detail::hot_clock; }

uint32_t StoreAction(std::function<void()>&& action) {
  ClockState& s = State();
  if (s.free_slots.empty()) {
    s.actions.push_back(std::move(action));
    return uint32_t(s.actions.size() - 1);
  }
  uint32_t slot = s.free_slots.back();
  s.free_slots.pop_back();
  s.actions[slot] = std::move(action);
  return slot;
}

std::function<void()> TakeAction(uint32_t slot) {
  ClockState& s = State();
  std::function<void()> action = std::move(s.actions[slot]);
  s.actions[slot] = nullptr;
  s.free_slots.push_back(slot);
  return action;
}

void NoteLimits() {
  ClockState& s = State();
  Ticks due = s.queue.empty() ? UINT64_MAX : s.queue.front().when;
  if (s.speed == Speed::kReal && s.pace_unchecked_until < due) due = s.pace_unchecked_until;
  Hot().free_until = due;
  Hot().quitting = s.quit;
}

WallClock::time_point WallDue(const ClockState& s, Ticks t) {
  return s.wall_origin + std::chrono::microseconds((t - s.virtual_origin) * 1000000 / kPitHz);
}

// Sleeps until the wall clock reaches `until`; returns the wall time the pace goes on from.
WallClock::time_point SleepUntil(WallClock::time_point until) {
  auto now = WallClock::now();
  auto wait_us = std::chrono::duration_cast<std::chrono::microseconds>(until - now).count();
  // A host hook may give control back late (the page's event loop): it says when. Or early, for the
  // reader's input, which the host reads at its next look: the machine runs on to it as if woken on
  // time, where pacing from the early moment would ask the hook again at every step until then.
  if (host::WaitWall(uint64_t(wait_us))) return std::max(WallClock::now(), until);
  std::this_thread::sleep_until(until);
  return until;
}

// The wall clock only moves on, so up to a lead past this moment no sleep can fall due: the clock is
// not asked again before then (a status poll passes time tens of thousands of times a second).
void AllowLeadFrom(ClockState& s, WallClock::time_point now, Ticks from) {
  auto lead_at = now + s.max_lead - s.wall_origin;
  s.pace_unchecked_until =
      s.virtual_origin +
      Ticks(std::chrono::duration_cast<std::chrono::microseconds>(lead_at).count()) * kPitHz / 1000000;
  Ticks lead_ticks = Ticks(s.max_lead.count()) * kPitHz / 1000000;
  if (s.pace_unchecked_until > from + lead_ticks) s.pace_unchecked_until = from + lead_ticks;
  NoteLimits();
}

// Real speed: the virtual clock may run ahead of the wall clock by up to the lead before we sleep, so that
// a retrace poll does not sleep on every scan line and an idle program still sleeps most of the time.
void KeepPace(Ticks target) {
  ClockState& s = State();
  if (s.speed != Speed::kReal || target < s.pace_unchecked_until) return;
  auto due = WallDue(s, target);
  auto now = WallClock::now();
  if (due > now + s.max_lead) {
    now = SleepUntil(due);
  } else if (now > due + std::chrono::milliseconds(250)) {
    // The host fell far behind (a debugger, a suspended laptop): restart the pacing rather than race.
    s.wall_origin = now;
    s.virtual_origin = target;
  }
  AllowLeadFrom(s, now, target);
}

void CheckQuit() {
  ClockState& s = State();
  if (s.quit && !s.suppress_quit && InterruptDepth() == 0 && s.dispatching == 0) throw HostQuit{s.quit_status};
}
}  // namespace

namespace detail {
HotClock hot_clock;
}

namespace {
EventId Enqueue(Ticks when, void (*plain)(), uint32_t slot) {
  ClockState& s = State();
  if (when < Now()) when = Now();
  EventId id = s.next_id++;
  s.queue.push_back({when, id, plain, slot});
  std::push_heap(s.queue.begin(), s.queue.end(), Later{});
  NoteLimits();
  return id;
}
}  // namespace

EventId Schedule(Ticks when, void (*action)()) { return Enqueue(when, action, 0); }

EventId ScheduleCallable(Ticks when, std::function<void()> action) {
  return Enqueue(when, nullptr, StoreAction(std::move(action)));
}

void Cancel(EventId id) {
  ClockState& s = State();
  auto it = std::find_if(s.queue.begin(), s.queue.end(), [id](const Event& e) { return e.id == id; });
  if (it == s.queue.end()) return;
  if (!it->plain) TakeAction(it->slot);
  *it = s.queue.back();
  s.queue.pop_back();
  std::make_heap(s.queue.begin(), s.queue.end(), Later{});
  NoteLimits();
}

Ticks NextEventTime() {
  ClockState& s = State();
  return s.queue.empty() ? UINT64_MAX : s.queue.front().when;
}

namespace detail {
void AdvanceToSlow(Ticks target) {
  ClockState& s = State();
  CheckQuit();
  if (target < Now()) target = Now();
  while (!s.queue.empty() && s.queue.front().when <= target) {
    std::pop_heap(s.queue.begin(), s.queue.end(), Later{});
    Event due = s.queue.back();
    s.queue.pop_back();
    NoteLimits();
    KeepPace(due.when);
    Hot().now = due.when;
    ++s.dispatching;
    if (due.plain) {
      due.plain();
    } else {
      std::function<void()> action = TakeAction(due.slot);
      action();
    }
    --s.dispatching;
    pic::Service();
  }
  // A handler that passed time itself may have taken the clock past the target: it never goes back.
  if (target < Now()) target = Now();
  KeepPace(target);
  Hot().now = target;
  pic::Service();
  CheckQuit();
}
}  // namespace detail

void PassTime(Ticks duration) { AdvanceTo(Now() + duration); }

void Spin() {
  Ticks cap = Now() + TicksFromMs(1);
  Ticks next = NextEventTime();
  AdvanceTo(next < cap ? next : cap);
}

void SetMaxLead(std::chrono::microseconds lead) {
  ClockState& s = State();
  if (lead == s.max_lead) return;
  s.max_lead = lead;
  s.pace_unchecked_until = 0;  // a shorter lead takes hold at the next move
  NoteLimits();
}

void CatchUpWithWall(std::chrono::microseconds ahead) {
  ClockState& s = State();
  if (s.speed != Speed::kReal) return;
  auto due = WallDue(s, Now());
  auto now = WallClock::now();
  if (due <= now + ahead) return;
  AllowLeadFrom(s, SleepUntil(due - ahead), Now());
}

std::chrono::microseconds AheadOfWall() {
  ClockState& s = State();
  if (s.speed != Speed::kReal) return std::chrono::microseconds(0);
  auto ahead = std::chrono::duration_cast<std::chrono::microseconds>(WallDue(s, Now()) - WallClock::now());
  return std::max(ahead, std::chrono::microseconds(0));
}

void SetSpeed(Speed speed) {
  ClockState& s = State();
  s.speed = speed;
  s.wall_origin = WallClock::now();
  s.virtual_origin = Now();
  s.pace_unchecked_until = 0;
  NoteLimits();
}
Speed GetSpeed() { return State().speed; }

void RequestQuit(int exit_status) {
  ClockState& s = State();
  if (s.quit) return;  // the first reason to stop is the one reported
  s.quit = true;
  s.quit_status = exit_status;
  NoteLimits();
}
bool QuitRequested() { return State().quit; }
int QuitStatus() { return State().quit_status; }
void SuppressQuit(bool suppress) { State().suppress_quit = suppress; }

void ResetClock(Ticks start) {
  ClockState& s = State();
  s.queue.clear();
  s.actions.clear();
  s.free_slots.clear();
  Hot().now = start;
  s.quit = false;
  s.quit_status = 0;
  s.suppress_quit = false;
  s.dispatching = 0;
  s.wall_origin = WallClock::now();
  s.virtual_origin = start;
  s.pace_unchecked_until = 0;
  NoteLimits();
}

}  // namespace pc
