// The keyboard and its controller (port 60h, IRQ 1), scan code set 1. The host presses and releases
// keys; the keyboard sends make and break codes, E0 prefixes, the Pause sequence, and repeats a held
// key's make code as the typematic rate says (500 ms, then 10.9 a second).
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace pc::keyboard {

void Init();
void Shutdown();

struct Key {
  uint8_t code = 0;       // set 1 make code
  bool extended = false;  // sent behind an E0 prefix (grey cursor keys, right Ctrl, keypad Enter, ...)
  friend bool operator==(Key, Key) = default;
};

// typed: the code page 437 character the host's keyboard layout produced for this press, if it differs
// from what the US layout would give; the BIOS then stores that character with the key's scan code.
// Pressing a key that is already down does nothing: the keyboard's own typematic repeat is what repeats.
// Down(kPauseKey) is PressPause().
void Down(Key key, std::optional<uint8_t> typed = std::nullopt);
void Up(Key key);
void PressPause();  // E1 1D 45 E1 9D C5; the key has no break code and does not repeat
void ReleaseAll();

// The Pause key as a Key value (no key sends E0 45, so it cannot be confused with a real one).
constexpr Key kPauseKey{0x45, true};

constexpr uint32_t kTypematicDelayMs = 500;
// 10.9 repeats a second: the period is 10/109 s.
constexpr uint64_t kTypematicPeriodNumerator = 10, kTypematicPeriodDenominator = 109;

// For the BIOS keyboard handler: the character the host layout typed with the byte now in the data port
// (only ever on a make code).
std::optional<uint8_t> TypedForCurrentByte();

// Key names of the scenario scripts and front ends: "Enter", "Esc", "F1", "a", "7", "Up", "KP5", "LShift".
std::optional<Key> KeyByName(std::string_view name);
// The key (and whether Shift is needed) that types a code page 437 character on a US keyboard.
struct Stroke {
  Key key;
  bool shift = false;
};
std::optional<Stroke> StrokeForChar(uint8_t cp437);

}  // namespace pc::keyboard
