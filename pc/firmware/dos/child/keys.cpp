#include "pc/firmware/dos/child/keys.h"

#include "pc/host/cp437/cp437.h"

namespace pc::dos::child {
namespace {

constexpr uint8_t kShiftFlags = 0x03, kCtrlFlag = 0x04, kAltFlag = 0x08;

struct Named {
  uint8_t scan;
  VTermKey key;
  VTermModifier modifiers;
};

// The keys that store no character (scan code, character 00h or E0h), with the modifier the BIOS has
// already folded into the scan code.
// clang-format off
constexpr Named kNamedKeys[] = {
    {0x48, VTERM_KEY_UP, VTERM_MOD_NONE},        {0x50, VTERM_KEY_DOWN, VTERM_MOD_NONE},
    {0x4B, VTERM_KEY_LEFT, VTERM_MOD_NONE},      {0x4D, VTERM_KEY_RIGHT, VTERM_MOD_NONE},
    {0x47, VTERM_KEY_HOME, VTERM_MOD_NONE},      {0x4F, VTERM_KEY_END, VTERM_MOD_NONE},
    {0x49, VTERM_KEY_PAGEUP, VTERM_MOD_NONE},    {0x51, VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE},
    {0x52, VTERM_KEY_INS, VTERM_MOD_NONE},       {0x53, VTERM_KEY_DEL, VTERM_MOD_NONE},
    {0x8D, VTERM_KEY_UP, VTERM_MOD_CTRL},        {0x91, VTERM_KEY_DOWN, VTERM_MOD_CTRL},
    {0x73, VTERM_KEY_LEFT, VTERM_MOD_CTRL},      {0x74, VTERM_KEY_RIGHT, VTERM_MOD_CTRL},
    {0x77, VTERM_KEY_HOME, VTERM_MOD_CTRL},      {0x75, VTERM_KEY_END, VTERM_MOD_CTRL},
    {0x84, VTERM_KEY_PAGEUP, VTERM_MOD_CTRL},    {0x76, VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL},
    {0x92, VTERM_KEY_INS, VTERM_MOD_CTRL},       {0x93, VTERM_KEY_DEL, VTERM_MOD_CTRL},
    {0x98, VTERM_KEY_UP, VTERM_MOD_ALT},         {0xA0, VTERM_KEY_DOWN, VTERM_MOD_ALT},
    {0x9B, VTERM_KEY_LEFT, VTERM_MOD_ALT},       {0x9D, VTERM_KEY_RIGHT, VTERM_MOD_ALT},
    {0x97, VTERM_KEY_HOME, VTERM_MOD_ALT},       {0x9F, VTERM_KEY_END, VTERM_MOD_ALT},
    {0x99, VTERM_KEY_PAGEUP, VTERM_MOD_ALT},     {0xA1, VTERM_KEY_PAGEDOWN, VTERM_MOD_ALT},
    {0xA2, VTERM_KEY_INS, VTERM_MOD_ALT},        {0xA3, VTERM_KEY_DEL, VTERM_MOD_ALT},
    {0x01, VTERM_KEY_ESCAPE, VTERM_MOD_ALT},     {0x0E, VTERM_KEY_BACKSPACE, VTERM_MOD_ALT},
    {0x1C, VTERM_KEY_ENTER, VTERM_MOD_ALT},      {0xA6, VTERM_KEY_ENTER, VTERM_MOD_ALT},
    {0x0F, VTERM_KEY_TAB, VTERM_MOD_SHIFT},      {0x94, VTERM_KEY_TAB, VTERM_MOD_CTRL},
    {0xA5, VTERM_KEY_TAB, VTERM_MOD_ALT},
};
// clang-format on

// Alt with a typing key stores its scan code alone; the terminal sends Esc before the key's character.
constexpr struct {
  uint8_t first_scan;
  const char* characters;
} kAltRows[] = {
    {0x10, "qwertyuiop[]"},
    {0x1E, "asdfghjkl;'`"},
    {0x2B, "\\zxcvbnm,./"},
    {0x78, "1234567890-="},
};

TerminalKey Character(char32_t c, VTermModifier modifiers = VTERM_MOD_NONE) {
  TerminalKey k;
  k.kind = TerminalKey::Kind::kCharacter;
  k.character = c;
  k.modifiers = modifiers;
  return k;
}

TerminalKey Key(VTermKey key, VTermModifier modifiers) {
  TerminalKey k;
  k.kind = TerminalKey::Kind::kKey;
  k.key = key;
  k.modifiers = modifiers;
  return k;
}

VTermModifier Held(uint8_t shift_flags) {
  int m = 0;
  if (shift_flags & kShiftFlags) m |= VTERM_MOD_SHIFT;
  if (shift_flags & kCtrlFlag) m |= VTERM_MOD_CTRL;
  if (shift_flags & kAltFlag) m |= VTERM_MOD_ALT;
  return VTermModifier(m);
}

// F1..F10 at 3Bh, with Shift at 54h, Ctrl at 5Eh, Alt at 68h; F11 and F12 at 85h onwards in pairs.
TerminalKey FunctionKey(uint8_t scan) {
  constexpr struct {
    uint8_t first;
    VTermModifier modifiers;
  } kTens[] = {{0x3B, VTERM_MOD_NONE}, {0x54, VTERM_MOD_SHIFT}, {0x5E, VTERM_MOD_CTRL}, {0x68, VTERM_MOD_ALT}};
  for (const auto& t : kTens)
    if (scan >= t.first && scan < t.first + 10)
      return Key(VTermKey(VTERM_KEY_FUNCTION(1 + scan - t.first)), t.modifiers);
  constexpr VTermModifier kPairs[] = {VTERM_MOD_NONE, VTERM_MOD_SHIFT, VTERM_MOD_CTRL, VTERM_MOD_ALT};
  if (scan >= 0x85 && scan <= 0x8C)
    return Key(VTermKey(VTERM_KEY_FUNCTION(11 + (scan - 0x85) % 2)), kPairs[(scan - 0x85) / 2]);
  return {};
}

}  // namespace

TerminalKey FromBiosKey(uint16_t key, uint8_t shift_flags) {
  uint8_t scan = uint8_t(key >> 8), c = uint8_t(key & 0xFF);
  VTermModifier held = Held(shift_flags);
  // The grey Enter and slash keep their character and carry E0h as the scan code.
  if (scan == 0xE0 && c != 0) scan = c == '/' ? 0x35 : 0x1C;
  if (c == 0xE0 && scan != 0) c = 0;

  if (c != 0) {
    if (c == 0x1B && scan == 0x01) return Key(VTERM_KEY_ESCAPE, VTERM_MOD_NONE);
    if (c == 0x0D) return Key(VTERM_KEY_ENTER, VTERM_MOD_NONE);
    if (c == 0x08 && scan == 0x0E) return Key(VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
    if (c == 0x7F && scan == 0x0E) return Character(0x08);  // Ctrl+Backspace
    if (c == 0x09 && scan == 0x0F) return Key(VTERM_KEY_TAB, VTERM_MOD_NONE);
    if (c < 0x20) return Character(c);  // Ctrl with a letter: the control character itself
    return Character(cp437::ToUnicode(c));
  }
  if (scan == 0x03) return Character(0x00);  // Ctrl+2, the terminal's Ctrl+@
  for (const Named& n : kNamedKeys)
    if (n.scan == scan) return Key(n.key, VTermModifier(n.modifiers | (held & VTERM_MOD_SHIFT)));
  if (TerminalKey f = FunctionKey(scan); f.kind != TerminalKey::Kind::kNone) return f;
  for (const auto& row : kAltRows) {
    int i = scan - row.first_scan;
    for (int k = 0; row.characters[k]; ++k)
      if (k == i) return Character(char32_t(row.characters[k]), VTERM_MOD_ALT);
  }
  return {};  // the keypad's 5 and what else no terminal has a code for
}

}  // namespace pc::dos::child
