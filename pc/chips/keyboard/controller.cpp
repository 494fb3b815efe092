// The keyboard and the 8042 in front of it. The keyboard turns presses into set 1 bytes and queues them;
// the controller hands them to port 60h one at a time, raising IRQ 1 for each. A byte stays in the data
// port until the next one arrives, so a program's own INT 09h handler and the BIOS handler it chains to
// both read the same byte.
#include <deque>
#include <vector>

#include "pc/core/clock.h"
#include "pc/chips/keyboard/keyboard.h"
#include "pc/core/pic.h"
#include "pc/core/ports.h"

namespace pc::keyboard {
namespace {

// Status register (port 64h).
constexpr uint8_t kStatusOutputFull = 0x01;
constexpr uint8_t kStatusSystemFlag = 0x04;  // set once the self-test has passed
constexpr uint8_t kStatusUnlocked = 0x10;    // the key lock is open

constexpr uint8_t kAck = 0xFA;
// The real keyboard holds only a few bytes; ours holds whatever a script types at once, within reason.
constexpr size_t kQueueLimit = 1024;

struct QueuedByte {
  uint8_t value = 0;
  std::optional<uint8_t> typed;
};

struct KeyboardState {
  std::deque<QueuedByte> queue;
  QueuedByte data;  // what port 60h reads
  bool output_full = false;
  EventId delivery = 0;
  std::vector<Key> held;
  std::optional<uint8_t> held_typed[2][128];  // typed character of each held key, for its repeats
  // Typematic: only the last key pressed repeats, and only while it stays down.
  bool repeating = false;
  Key repeat_key;
  Ticks repeat_start = 0;
  uint64_t repeat_count = 0;
  EventId repeat_event = 0;
};
KeyboardState state;

void Deliver();

void TryDeliver() {
  if (state.output_full || state.delivery != 0 || state.queue.empty()) return;
  state.data = state.queue.front();
  state.queue.pop_front();
  state.output_full = true;
  pic::Raise(1);
}

void Deliver() {
  state.delivery = 0;
  TryDeliver();
}

void Send(uint8_t value, std::optional<uint8_t> typed = std::nullopt) {
  if (state.queue.size() >= kQueueLimit) return;
  state.queue.push_back({value, typed});
}

void SendKey(Key key, bool make, std::optional<uint8_t> typed) {
  if (key.extended) Send(0xE0);
  Send(make ? key.code : uint8_t(key.code | 0x80), make ? typed : std::nullopt);
  TryDeliver();
}

uint8_t ReadData(uint16_t) {
  if (state.output_full) {
    state.output_full = false;
    if (!state.queue.empty() && state.delivery == 0) state.delivery = Schedule(Now() + TicksFromMs(1), Deliver);
  }
  return state.data.value;
}

void WriteData(uint16_t, uint8_t) {
  // Commands to the keyboard itself (LEDs, typematic rate, ...) are acknowledged and otherwise ignored.
  Send(kAck);
  TryDeliver();
}

uint8_t ReadStatus(uint16_t) {
  return uint8_t(kStatusSystemFlag | kStatusUnlocked | (state.output_full ? kStatusOutputFull : 0));
}

void WriteCommand(uint16_t, uint8_t) {}

bool IsHeld(Key key) {
  for (Key k : state.held)
    if (k == key) return true;
  return false;
}

void StopRepeat() {
  if (state.repeat_event) Cancel(state.repeat_event);
  state.repeat_event = 0;
  state.repeating = false;
}

Ticks RepeatTime(uint64_t n) {
  return state.repeat_start + TicksFromMs(kTypematicDelayMs) +
         n * kPitHz * kTypematicPeriodNumerator / kTypematicPeriodDenominator;
}

void Repeat() {
  state.repeat_event = 0;
  Key key = state.repeat_key;
  SendKey(key, true, state.held_typed[key.extended][key.code & 0x7F]);
  ++state.repeat_count;
  state.repeat_event = Schedule(RepeatTime(state.repeat_count), Repeat);
}
}  // namespace

void Init() {
  StopRepeat();
  state = KeyboardState{};
  RegisterPorts(0x60, 0x60, ReadData, WriteData);
  RegisterPorts(0x64, 0x64, ReadStatus, WriteCommand);
}

void Shutdown() {
  StopRepeat();
  if (state.delivery) Cancel(state.delivery);
  state.delivery = 0;
  UnregisterPorts(0x60, 0x60);
  UnregisterPorts(0x64, 0x64);
}

void Down(Key key, std::optional<uint8_t> typed) {
  if (key == kPauseKey) {
    PressPause();
    return;
  }
  if (key.code == 0 || key.code >= 0x80 || IsHeld(key)) return;
  state.held.push_back(key);
  state.held_typed[key.extended][key.code] = typed;
  SendKey(key, true, typed);
  StopRepeat();
  state.repeating = true;
  state.repeat_key = key;
  state.repeat_start = Now();
  state.repeat_count = 0;
  state.repeat_event = Schedule(RepeatTime(0), Repeat);
}

void Up(Key key) {
  if (!IsHeld(key)) return;
  std::erase(state.held, key);
  state.held_typed[key.extended][key.code] = std::nullopt;
  if (state.repeating && state.repeat_key == key) StopRepeat();
  SendKey(key, false, std::nullopt);
}

void PressPause() {
  // With Ctrl down the same key is Break, sent as an extended Scroll Lock press and release.
  if (IsHeld({0x1D, false}) || IsHeld({0x1D, true})) {
    for (uint8_t b : {0xE0, 0x46, 0xE0, 0xC6}) Send(b);
  } else {
    for (uint8_t b : {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}) Send(b);
  }
  TryDeliver();
}

void ReleaseAll() {
  std::vector<Key> held = state.held;
  for (auto it = held.rbegin(); it != held.rend(); ++it) Up(*it);
}

std::optional<uint8_t> TypedForCurrentByte() { return state.data.typed; }

}  // namespace pc::keyboard
