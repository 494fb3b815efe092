#include "frontends/terminal/input_parser.h"

#include <optional>

#include "pc/host/cp437/cp437.h"

namespace frontends::terminal {
namespace {
using pc::keyboard::Key;

constexpr Key kEsc{0x01, false}, kBackspace{0x0E, false}, kTab{0x0F, false}, kEnter{0x1C, false};
constexpr Key kHome{0x47, true}, kUp{0x48, true}, kPgUp{0x49, true}, kLeft{0x4B, true}, kKp5{0x4C, false};
constexpr Key kRight{0x4D, true}, kEnd{0x4F, true}, kDown{0x50, true}, kPgDn{0x51, true};
constexpr Key kIns{0x52, true}, kDel{0x53, true}, kKpEnter{0x1C, true};
constexpr Key kFunction[12] = {{0x3B, false}, {0x3C, false}, {0x3D, false}, {0x3E, false},
                               {0x3F, false}, {0x40, false}, {0x41, false}, {0x42, false},
                               {0x43, false}, {0x44, false}, {0x57, false}, {0x58, false}};

// CSI n ~ : the VT220 editing and function keys.
struct TildeKey {
  int number;
  Key key;
};
// clang-format off
constexpr TildeKey kTildeKeys[] = {
    {1, kHome},          {2, kIns},           {3, kDel},           {4, kEnd},           {5, kPgUp},
    {6, kPgDn},          {7, kHome},          {8, kEnd},           {11, kFunction[0]},  {12, kFunction[1]},
    {13, kFunction[2]},  {14, kFunction[3]},  {15, kFunction[4]},  {17, kFunction[5]},  {18, kFunction[6]},
    {19, kFunction[7]},  {20, kFunction[8]},  {21, kFunction[9]},  {23, kFunction[10]}, {24, kFunction[11]},
};
// clang-format on

// The final letter of CSI and SS3 sequences.
struct LetterKey {
  char letter;
  Key key;
};
// clang-format off
constexpr LetterKey kLetterKeys[] = {
    {'A', kUp},          {'B', kDown},        {'C', kRight},       {'D', kLeft},        {'H', kHome},
    {'F', kEnd},         {'E', kKp5},         {'G', kKp5},         {'P', kFunction[0]}, {'Q', kFunction[1]},
    {'R', kFunction[2]}, {'S', kFunction[3]}, {'M', kKpEnter},
};
// clang-format on

std::optional<Key> LetterToKey(char letter) {
  for (const LetterKey& k : kLetterKeys)
    if (k.letter == letter) return k.key;
  return std::nullopt;
}

InputEvent KeyEvent(Key key, bool shift = false, bool ctrl = false, bool alt = false) {
  InputEvent e;
  e.kind = InputEvent::Kind::kKey;
  e.key = key;
  e.shift = shift;
  e.ctrl = ctrl;
  e.alt = alt;
  return e;
}

InputEvent CharEvent(uint8_t ch, bool ctrl = false, bool alt = false) {
  InputEvent e;
  e.kind = InputEvent::Kind::kChar;
  e.ch = ch;
  e.ctrl = ctrl;
  e.alt = alt;
  return e;
}

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4, meta 8).
void ApplyModifier(InputEvent& e, int parameter) {
  if (parameter < 2) return;
  int bits = parameter - 1;
  e.shift = bits & 1;
  e.alt = (bits & 2) || (bits & 8);
  e.ctrl = bits & 4;
}

size_t Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

std::vector<InputEvent> InputParser::Feed(std::string_view bytes) {
  pending_.append(bytes);
  std::vector<InputEvent> out;
  while (!pending_.empty()) {
    size_t used = ParseOne(out, false);
    if (used == 0) break;
    pending_.erase(0, used);
  }
  return out;
}

std::vector<InputEvent> InputParser::Timeout() {
  std::vector<InputEvent> out;
  while (!pending_.empty()) {
    if (pending_[0] == '\x1b') {
      if (pending_.size() == 1) {
        out.push_back(KeyEvent(kEsc));
      } else if (pending_[1] == '[' || pending_[1] == 'O') {
        // Meta with [ or O looks like the start of a sequence until nothing follows; a longer unfinished
        // sequence is dropped whole.
        if (pending_.size() == 2) out.push_back(CharEvent(uint8_t(pending_[1]), false, true));
      } else {
        pending_.erase(0, 1);
        out.push_back(KeyEvent(kEsc));
        continue;
      }
      pending_.clear();
      break;
    }
    size_t used = ParseOne(out, false);
    pending_.erase(0, used == 0 ? pending_.size() : used);  // an unfinished UTF-8 character is dropped
  }
  return out;
}

size_t InputParser::ParseOne(std::vector<InputEvent>& out, bool alt) const {
  size_t start = alt ? 1 : 0;
  uint8_t b = uint8_t(pending_[start]);
  auto done = [&](InputEvent e) {
    e.alt = e.alt || alt;
    out.push_back(e);
    return start + 1;
  };
  if (b == 0x1B) return ParseEscape(out);
  if (b == 0x03) {
    InputEvent e;
    e.kind = InputEvent::Kind::kInterrupt;
    return done(e);
  }
  if (b == '\r' || b == '\n') return done(KeyEvent(kEnter));
  if (b == '\t') return done(KeyEvent(kTab));
  if (b == 0x7F || b == 0x08) return done(KeyEvent(kBackspace));
  if (b == 0x00) return done(CharEvent(' ', true));
  if (b < 0x1B) return done(CharEvent(uint8_t('a' + b - 1), true));
  if (b < 0x20) {
    static constexpr char kRest[] = {'\\', ']', '6', '-'};  // Ctrl+\ ] ^ _
    return done(CharEvent(uint8_t(kRest[b - 0x1C]), true));
  }
  if (b < 0x80) return done(CharEvent(b));
  size_t length = Utf8Length(b);
  if (length == 0) return start + 1;  // a stray continuation byte
  if (pending_.size() < start + length) return 0;
  std::optional<std::string> cp437 = pc::cp437::FromUtf8(std::string_view(pending_).substr(start, length));
  if (cp437 && cp437->size() == 1) {
    InputEvent e = CharEvent(uint8_t((*cp437)[0]));
    e.alt = alt;
    out.push_back(e);
  }
  return start + length;
}

size_t InputParser::ParseEscape(std::vector<InputEvent>& out) const {
  if (pending_.size() < 2) return 0;
  char next = pending_[1];
  if (next == '[') return ParseCsi(out);
  if (next == 'O') return ParseSs3(out);
  if (next == '\x1b') {
    // A held Esc repeats; each one is the key, not Meta with Esc.
    out.push_back(KeyEvent(kEsc));
    return 1;
  }
  return ParseOne(out, true);  // Meta sends Esc before the key
}

size_t InputParser::ParseCsi(std::vector<InputEvent>& out) const {
  // The Linux console's F1-F5: ESC [ [ A..E.
  if (pending_.size() >= 3 && pending_[2] == '[') {
    if (pending_.size() < 4) return 0;
    char c = pending_[3];
    if (c >= 'A' && c <= 'E') out.push_back(KeyEvent(kFunction[c - 'A']));
    return 4;
  }
  size_t i = 2;
  int params[2] = {0, 0};
  int count = 0;
  bool private_marker = false;
  while (i < pending_.size()) {
    char c = pending_[i];
    if (c >= '0' && c <= '9') {
      if (count < 2 && params[count] < 10000) params[count] = params[count] * 10 + (c - '0');
    } else if (c == ';') {
      ++count;
    } else if (c >= 0x3C && c <= 0x3F) {
      private_marker = true;
    } else if (c >= 0x40 && c <= 0x7E) {
      break;
    } else if (c < 0x20 || c > 0x7E) {
      return i;  // not a sequence after all; drop what we had
    }
    ++i;
  }
  if (i >= pending_.size()) return 0;
  char final = pending_[i];
  size_t used = i + 1;
  if (private_marker) return used;
  InputEvent e;
  if (final == '~') {
    bool found = false;
    for (const TildeKey& k : kTildeKeys) {
      if (k.number == params[0]) {
        e = KeyEvent(k.key);
        found = true;
      }
    }
    if (!found) return used;
  } else if (final == 'Z') {
    e = KeyEvent(kTab, true);
    out.push_back(e);
    return used;
  } else if (auto key = LetterToKey(final); key && final != 'M') {
    e = KeyEvent(*key);
  } else {
    return used;
  }
  ApplyModifier(e, params[1]);
  out.push_back(e);
  return used;
}

size_t InputParser::ParseSs3(std::vector<InputEvent>& out) const {
  size_t i = 2;
  int modifier = 0;
  while (i < pending_.size() && ((pending_[i] >= '0' && pending_[i] <= '9') || pending_[i] == ';')) {
    if (pending_[i] != ';' && modifier < 100) modifier = modifier * 10 + (pending_[i] - '0');
    ++i;
  }
  if (i >= pending_.size()) return 0;
  if (auto key = LetterToKey(pending_[i])) {
    InputEvent e = KeyEvent(*key);
    ApplyModifier(e, modifier);
    out.push_back(e);
  }
  return i + 1;
}

}  // namespace frontends::terminal
