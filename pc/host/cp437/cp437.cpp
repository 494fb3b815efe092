#include "pc/host/cp437/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pc::cp437 {
namespace {

// 00h-1Fh, then 7Fh-FFh; 20h-7Eh are ASCII and map to themselves.
constexpr char32_t kLow[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',  // 00 ☺☻♥♦♣♠•
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',  // 08 ◘○◙♂♀♪♫☼
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',  // 10 ►◄↕‼¶§▬↨
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',  // 18 ↑↓→←∟↔▲▼
};

constexpr char32_t kHigh[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',       // 80
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',       // 90
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',       // A0
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',       // B0
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',       // C0
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',       // D0
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',       // E0
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',  // F0
};

constexpr std::array<char32_t, 256> MakeTable() {
  std::array<char32_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c < 0x20) t[c] = kLow[c];
    else if (c < 0x7F) t[c] = char32_t(c);
    else if (c == 0x7F) t[c] = U'\u2302';  // ⌂
    else t[c] = kHigh[c - 0x80];
  }
  return t;
}
constexpr std::array<char32_t, 256> kToUnicode = MakeTable();

struct Pair {
  char32_t u;
  uint8_t c;
};

// Everything outside 20h-7Eh, sorted by Unicode value for a binary search. 00h is left out: its glyph is
// the space, which belongs to 20h.
constexpr std::array<Pair, 160> MakeReverse() {
  std::array<Pair, 160> r{};
  size_t n = 0;
  for (int c = 1; c < 256; ++c)
    if (c < 0x20 || c >= 0x7F) r[n++] = Pair{kToUnicode[c], uint8_t(c)};
  std::sort(r.begin(), r.end(), [](const Pair& a, const Pair& b) { return a.u < b.u; });
  return r;
}
constexpr std::array<Pair, 160> kReverse = MakeReverse();

constexpr bool ReverseIsUnique() {
  for (size_t i = 1; i < kReverse.size(); ++i)
    if (kReverse[i - 1].u >= kReverse[i].u) return false;
  return true;
}
static_assert(ReverseIsUnique(), "two code points share a Unicode character");

struct Utf8Form {
  char bytes[3];
  uint8_t length;
};

constexpr Utf8Form Encode(char32_t u) {
  if (u < 0x80) return {{char(u), 0, 0}, 1};
  if (u < 0x800) return {{char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F)), 0}, 2};
  return {{char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)), char(0x80 | (u & 0x3F))}, 3};
}

// Only these keep their meaning on a host stream; any other control byte (ESC above all) would let
// an issue drive the reader's terminal.
constexpr bool IsLineControl(uint8_t c) { return c == '\t' || c == '\n' || c == '\r'; }

constexpr std::array<Utf8Form, 256> MakeUtf8Table(bool keep_controls) {
  std::array<Utf8Form, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = Encode(keep_controls && IsLineControl(uint8_t(c)) ? char32_t(c) : kToUnicode[c]);
  return t;
}
constexpr std::array<Utf8Form, 256> kGlyphUtf8 = MakeUtf8Table(false);
constexpr std::array<Utf8Form, 256> kTextUtf8 = MakeUtf8Table(true);

std::string Convert(std::string_view bytes, const std::array<Utf8Form, 256>& table) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const Utf8Form& f = table[uint8_t(ch)];
    out.append(f.bytes, f.length);
  }
  return out;
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when it is malformed.
size_t Decode(std::string_view s, size_t i, char32_t* u) {
  uint8_t b0 = uint8_t(s[i]);
  if (b0 < 0x80) {
    *u = b0;
    return 1;
  }
  size_t length;
  char32_t value, least;
  if ((b0 & 0xE0) == 0xC0) length = 2, value = b0 & 0x1F, least = 0x80;
  else if ((b0 & 0xF0) == 0xE0) length = 3, value = b0 & 0x0F, least = 0x800;
  else if ((b0 & 0xF8) == 0xF0) length = 4, value = b0 & 0x07, least = 0x10000;
  else return 0;
  if (s.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    uint8_t b = uint8_t(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *u = value;
  return length;
}

}  // namespace

char32_t ToUnicode(uint8_t c) { return kToUnicode[c]; }

std::optional<uint8_t> FromUnicode(char32_t u) {
  if (u < 0x7F) return uint8_t(u);  // ASCII, and the controls keep their bytes
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), u, [](const Pair& p, char32_t v) { return p.u < v; });
  if (it == kReverse.end() || it->u != u) return std::nullopt;
  return it->c;
}

std::string ToUtf8(std::string_view cp437_bytes) { return Convert(cp437_bytes, kGlyphUtf8); }
std::string TextToUtf8(std::string_view cp437_bytes) { return Convert(cp437_bytes, kTextUtf8); }

std::optional<std::string> FromUtf8(std::string_view utf8, size_t* bad_at) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    uint8_t b = uint8_t(utf8[i]);
    if (b < 0x7F) {
      out.push_back(char(b));
      ++i;
      continue;
    }
    char32_t u = 0;
    size_t length = Decode(utf8, i, &u);
    std::optional<uint8_t> c = length ? FromUnicode(u) : std::nullopt;
    if (!c) {
      if (bad_at) *bad_at = i;
      return std::nullopt;
    }
    out.push_back(char(*c));
    i += length;
  }
  return out;
}

}  // namespace pc::cp437
