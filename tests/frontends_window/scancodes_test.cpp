#include "frontends/window/scancodes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using frontends::window::KeyForScancode;
using pc::keyboard::Key;

struct Case {
  SDL_Scancode scancode;
  uint8_t code;
  bool extended;
};

// Positions across the board: main block corners, the shift and control keys on both sides, the E0 keys
// a 101-key board added, and the keypad keys that share codes with them but have no prefix.
// clang-format off
constexpr Case kCases[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, false},    {SDL_SCANCODE_1, 0x02, false},
    {SDL_SCANCODE_0, 0x0B, false},         {SDL_SCANCODE_EQUALS, 0x0D, false},
    {SDL_SCANCODE_BACKSPACE, 0x0E, false}, {SDL_SCANCODE_TAB, 0x0F, false},
    {SDL_SCANCODE_Q, 0x10, false},         {SDL_SCANCODE_P, 0x19, false},
    {SDL_SCANCODE_RETURN, 0x1C, false},    {SDL_SCANCODE_LCTRL, 0x1D, false},
    {SDL_SCANCODE_A, 0x1E, false},         {SDL_SCANCODE_L, 0x26, false},
    {SDL_SCANCODE_GRAVE, 0x29, false},     {SDL_SCANCODE_LSHIFT, 0x2A, false},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false}, {SDL_SCANCODE_Z, 0x2C, false},
    {SDL_SCANCODE_M, 0x32, false},         {SDL_SCANCODE_SLASH, 0x35, false},
    {SDL_SCANCODE_RSHIFT, 0x36, false},    {SDL_SCANCODE_LALT, 0x38, false},
    {SDL_SCANCODE_SPACE, 0x39, false},     {SDL_SCANCODE_CAPSLOCK, 0x3A, false},
    {SDL_SCANCODE_F1, 0x3B, false},        {SDL_SCANCODE_F10, 0x44, false},
    {SDL_SCANCODE_F11, 0x57, false},       {SDL_SCANCODE_F12, 0x58, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false}, {SDL_SCANCODE_SCROLLLOCK, 0x46, false},
    {SDL_SCANCODE_KP_7, 0x47, false},      {SDL_SCANCODE_KP_8, 0x48, false},
    {SDL_SCANCODE_KP_5, 0x4C, false},      {SDL_SCANCODE_KP_0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, 0x53, false}, {SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false},  {SDL_SCANCODE_KP_PLUS, 0x4E, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, false}, {SDL_SCANCODE_NONUSHASH, 0x2B, false},
    {SDL_SCANCODE_KP_ENTER, 0x1C, true},   {SDL_SCANCODE_RCTRL, 0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true},  {SDL_SCANCODE_RALT, 0x38, true},
    {SDL_SCANCODE_HOME, 0x47, true},       {SDL_SCANCODE_UP, 0x48, true},
    {SDL_SCANCODE_PAGEUP, 0x49, true},     {SDL_SCANCODE_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, 0x4D, true},      {SDL_SCANCODE_END, 0x4F, true},
    {SDL_SCANCODE_DOWN, 0x50, true},       {SDL_SCANCODE_PAGEDOWN, 0x51, true},
    {SDL_SCANCODE_INSERT, 0x52, true},     {SDL_SCANCODE_DELETE, 0x53, true},
    {SDL_SCANCODE_PRINTSCREEN, 0x37, true}, {SDL_SCANCODE_LGUI, 0x5B, true},
};
// clang-format on

TEST(ScancodeTable, MapsHostKeysToSetOneCodes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    auto key = KeyForScancode(c.scancode);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, (Key{c.code, c.extended}));
  }
}

TEST(ScancodeTable, EveryLetterAndDigitHasItsOwnCode) {
  std::set<uint8_t> seen;
  for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_0; ++s) {
    auto key = KeyForScancode(SDL_Scancode(s));
    ASSERT_TRUE(key.has_value()) << s;
    EXPECT_FALSE(key->extended);
    EXPECT_TRUE(seen.insert(key->code).second) << "code " << int(key->code) << " used twice";
  }
}

TEST(ScancodeTable, KeysAPcBoardLacksAndPauseAreNotKeys) {
  for (SDL_Scancode s : {SDL_SCANCODE_PAUSE, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_F13, SDL_SCANCODE_MUTE,
                         SDL_SCANCODE_AUDIONEXT, SDL_Scancode(SDL_NUM_SCANCODES)})
    EXPECT_FALSE(KeyForScancode(s).has_value()) << int(s);
}

}  // namespace
