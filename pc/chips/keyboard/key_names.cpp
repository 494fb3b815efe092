// Key names for scripts and front ends, and the US layout for typing characters.
#include <cctype>

#include "pc/chips/keyboard/keyboard.h"

namespace pc::keyboard {
namespace {

// Several names may stand for one key, as Esc and Escape do. Keypad names share their codes with
// the cursor keys and differ only in the extended flag: KP7 is 47h without it, Home is 47h with
// it.
struct NamedKey {
  const char* name;
  Key key;
};

// Set 1 make codes of the named keys; an extended key is sent behind E0.
constexpr NamedKey kNamedKeys[] = {
    {"Esc", {0x01, false}},      {"Escape", {0x01, false}},  {"Backspace", {0x0E, false}},  {"Tab", {0x0F, false}},
    {"Enter", {0x1C, false}},    {"Return", {0x1C, false}},  {"Space", {0x39, false}},      {"LCtrl", {0x1D, false}},
    {"Ctrl", {0x1D, false}},     {"RCtrl", {0x1D, true}},    {"LShift", {0x2A, false}},     {"Shift", {0x2A, false}},
    {"RShift", {0x36, false}},   {"LAlt", {0x38, false}},    {"Alt", {0x38, false}},        {"RAlt", {0x38, true}},
    {"CapsLock", {0x3A, false}}, {"NumLock", {0x45, false}}, {"ScrollLock", {0x46, false}}, {"F1", {0x3B, false}},
    {"F2", {0x3C, false}},       {"F3", {0x3D, false}},      {"F4", {0x3E, false}},         {"F5", {0x3F, false}},
    {"F6", {0x40, false}},       {"F7", {0x41, false}},      {"F8", {0x42, false}},         {"F9", {0x43, false}},
    {"F10", {0x44, false}},      {"F11", {0x57, false}},     {"F12", {0x58, false}},        {"Home", {0x47, true}},
    {"Up", {0x48, true}},        {"PgUp", {0x49, true}},     {"PageUp", {0x49, true}},      {"Left", {0x4B, true}},
    {"Right", {0x4D, true}},     {"End", {0x4F, true}},      {"Down", {0x50, true}},        {"PgDn", {0x51, true}},
    {"PageDown", {0x51, true}},  {"Ins", {0x52, true}},      {"Insert", {0x52, true}},      {"Del", {0x53, true}},
    {"Delete", {0x53, true}},    {"Pause", kPauseKey},       {"KP0", {0x52, false}},        {"KP1", {0x4F, false}},
    {"KP2", {0x50, false}},      {"KP3", {0x51, false}},     {"KP4", {0x4B, false}},        {"KP5", {0x4C, false}},
    {"KP6", {0x4D, false}},      {"KP7", {0x47, false}},     {"KP8", {0x48, false}},        {"KP9", {0x49, false}},
    {"KP.", {0x53, false}},      {"KP+", {0x4E, false}},     {"KP-", {0x4A, false}},        {"KP*", {0x37, false}},
    {"KP/", {0x35, true}},       {"KPEnter", {0x1C, true}},
};

// The US layout: character, shifted character, make code, for every key that types one.
struct CharKey {
  char plain;
  char shifted;
  uint8_t code;
};
// clang-format off
constexpr CharKey kCharKeys[] = {
    {'1', '!', 0x02}, {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05},  {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A},  {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D}, {'q', 'Q', 0x10}, {'w', 'W', 0x11},  {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16},  {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B},  {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21}, {'g', 'G', 0x22},  {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25}, {'l', 'L', 0x26}, {';', ':', 0x27},  {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30}, {'n', 'N', 0x31}, {'m', 'M', 0x32},  {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35}, {' ', ' ', 0x39},
};
// clang-format on

bool SameName(std::string_view a, std::string_view b) {
  // Comparing lengths first keeps b[i] in range below and stops "F1" from matching "F10".
  if (a.size() != b.size()) return false;
  // The cast to uint8_t matters where char is signed: tolower is undefined for negative values
  // other than EOF.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}
}  // namespace

// A single character is looked up by the unshifted character of its key, so "a" and "A" both give
// 1Eh and neither implies Shift, while "!" gives nothing. A lone space is refused as well; that
// key goes by the name "Space". Longer names are compared with the named keys, ignoring case.
std::optional<Key> KeyByName(std::string_view name) {
  if (name.size() == 1) {
    // Lowered because the plain column holds its letters in lower case.
    char c = char(std::tolower(uint8_t(name[0])));
    for (const CharKey& k : kCharKeys)
      if (k.plain == c && c != ' ') return Key{k.code, false};
    // Every entry in kNamedKeys has at least two characters, so searching it for a single one
    // could not succeed.
    return std::nullopt;
  }
  for (const NamedKey& k : kNamedKeys)
    if (SameName(name, k.name)) return k.key;
  return std::nullopt;
}

// Only reports whether Shift is needed; pressing it is left to the caller. 'a' gives code 1Eh
// without Shift, 'A' the same code with it.
std::optional<Stroke> StrokeForChar(uint8_t cp437) {
  // Backspace, Tab, Enter and Esc type control characters that kCharKeys does not list. Line feed
  // (10) is not among them and gives no stroke.
  switch (cp437) {
    case 8: return Stroke{{0x0E, false}, false};
    case 9: return Stroke{{0x0F, false}, false};
    case 13: return Stroke{{0x1C, false}, false};
    case 27: return Stroke{{0x01, false}, false};
    default: break;
  }
  for (const CharKey& k : kCharKeys) {
    // The plain character is tested before the shifted one, so the space, which is the same in
    // both columns, comes out without Shift.
    if (uint8_t(k.plain) == cp437) return Stroke{{k.code, false}, false};
    if (uint8_t(k.shifted) == cp437) return Stroke{{k.code, false}, true};
  }
  // Characters with no key on the US layout end here, among them everything from 80h up, so
  // callers must be ready for an empty result.
  return std::nullopt;
}

}  // namespace pc::keyboard
