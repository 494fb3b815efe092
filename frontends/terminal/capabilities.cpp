/*
 * Works out what a terminal can show from its TERM name, locale and size, and redraws a screen in
 * plain ASCII for one that cannot show more. The functions do not call one another; a caller
 * combines their answers. RefusedTerminal and SmallTerminalNotice return text meant for the user,
 * or nothing when all is well.
 */
#include "frontends/terminal/capabilities.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace frontends::terminal {
namespace {

// One ASCII letter for each character from U+00C0 to U+00FF, in order: é, U+00E9, is entry 41, an
// e.
constexpr char kLatin1Letters[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
constexpr char kShades[] = " .:-=+*#%@";

// Averages each colour channel on its own, so nothing carries over into the next.
uint32_t Blend(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) out |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
  return out;
}

// The weights add up to 1000, so white gives exactly 255 and the result stays within 0 to 255.
int Brightness(uint32_t rgb) {
  return int(((rgb >> 16) & 0xFF) * 299 + ((rgb >> 8) & 0xFF) * 587 + (rgb & 0xFF) * 114) / 1000;
}

char AsciiFor(char32_t c) {
  if (c < 0x80) return c < 0x20 ? ' ' : char(c);
  if (c >= 0xC0 && c <= 0xFF) return kLatin1Letters[c - 0xC0];
  if (c == 0x2500 || c == 0x2501 || c == 0x2550) return '-';
  if (c == 0x2502 || c == 0x2503 || c == 0x2551) return '|';
  // Has to come after the straight lines above, which lie in the same range; what is left is
  // corners and crossings.
  if (c >= 0x2500 && c <= 0x257F) return '+';
  switch (c) {
    case 0x00A0: return ' ';
    case 0x2591: return '.';
    case 0x2592: return ':';
    case 0x2593:
    case 0x2588:
    case 0x2580:
    case 0x2584:
    case 0x258C:
    case 0x2590:
    case 0x25A0: return '#';
    case 0x00B7:
    case 0x2219: return '.';
    case 0x2022:
    case 0x25D8:
    case 0x00B0:
    case 0x263A:
    case 0x263B:
    case 0x25CB:
    case 0x25D9: return 'o';
    case 0x2190:
    case 0x25C4: return '<';
    case 0x2192:
    case 0x25BA: return '>';
    case 0x2191:
    case 0x25B2: return '^';
    case 0x2193:
    case 0x25BC: return 'v';
    case 0x2194: return '-';
    case 0x00AB: return '<';
    case 0x00BB: return '>';
    case 0x00B1: return '+';
    case 0x00F7: return '/';
    case 0x00BF: return '?';
    case 0x00A1: return '!';
    case 0x00A3: return 'L';
    case 0x00A5: return 'Y';
    case 0x00A2: return 'c';
    default: return '?';
  }
}

}  // namespace

std::optional<std::string> RefusedTerminal(const char* term) {
  std::string t = term ? term : "";
  if (t.empty()) return "TERM is not set, so the terminal's kind is unknown";
  if (t == "dumb" || t.rfind("dumb-", 0) == 0)
    return "TERM=" + t +
           " is a terminal that cannot move its cursor (run it in a terminal emulator, or use "
           "--video=none with a --script)";
  if (t == "vt52") return "TERM=vt52 has none of the ANSI controls the terminal screen is drawn with";
  return std::nullopt;
}

bool LocaleIsUtf8() {
  // Copied, because the next setlocale call may overwrite the string this one returns.
  std::string old = std::setlocale(LC_CTYPE, nullptr);
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  // The locale belongs to the whole process, so the one found on entry is put back.
  std::setlocale(LC_CTYPE, old.c_str());
  return utf8;
}

bool ColourWanted(const char* no_color, const char* term) {
  // An empty value counts as not set.
  if (no_color && *no_color) return false;
  std::string t = term ? term : "";
  // The DEC terminals of old draw bold and inverse, not colour.
  return !(t == "vt100" || t == "vt102" || t == "vt220" || t == "vt320");
}

Screen AsciiScreen(const Screen& s, bool colour) {
  Screen out = s;
  for (Cell& c : out.cells) {
    // In a graphics picture this half block carries two pixels, the upper in fg and the lower in
    // bg; ASCII has room for one, so they are mixed. On a text screen it is an ordinary character
    // and becomes #.
    if (!s.text && c.ch == U'\u2580') {
      uint32_t mixed = Blend(c.fg, c.bg);
      if (colour) {
        c.ch = U' ';
        c.bg = mixed;
      } else {
        // Scales brightness to the ten shades: 0 gives a blank, 128 gives entry 4, =, and 255
        // gives the last, @.
        c.ch = char32_t(kShades[Brightness(mixed) * 9 / 255]);
        c.fg = 0xAAAAAA;
        c.bg = 0;
      }
    } else {
      c.ch = char32_t(AsciiFor(c.ch));
    }
  }
  return out;
}

std::string SmallTerminalNotice(int columns, int rows) {
  if (columns >= 80 && rows >= 25) return {};
  return "This terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
         ": the magazine needs 80x25 and is cut off. Make the terminal larger.";
}

}  // namespace frontends::terminal
