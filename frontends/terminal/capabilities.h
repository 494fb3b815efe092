// What the reader's terminal can show, and the screen made fit for it: a terminal that cannot place its
// cursor is refused with the reason, a locale without UTF-8 gets ASCII, NO_COLOR gets no colour, and a
// terminal smaller than the magazine's 80x25 is told so on its last row instead of cropping in silence.
#pragma once
#include <optional>
#include <string>

#include "frontends/terminal/screen.h"

namespace frontends::terminal {

// Why the terminal named by TERM (null: unset) cannot be driven; nothing when it can.
std::optional<std::string> RefusedTerminal(const char* term);

// True when the locale's character set (LC_ALL, LC_CTYPE, LANG) is UTF-8.
bool LocaleIsUtf8();

// True when colour is wanted: NO_COLOR unset or empty (no-color.org), and TERM a colour terminal.
bool ColourWanted(const char* no_color, const char* term);

// The screen in plain ASCII: box and block characters as lines and shades, letters without their accents,
// the pictures' half blocks as whole cells (in colour) or as shades of brightness (without).
Screen AsciiScreen(const Screen& s, bool colour);

// The notice written over the last row when the terminal is smaller than 80x25; empty when it is not.
std::string SmallTerminalNotice(int columns, int rows);

}  // namespace frontends::terminal
