/*
 * Feeds InputParser the bytes a terminal sends and compares the events that come out: keys,
 * characters and the interrupt. The table holds complete input, while the later tests split a
 * sequence across reads or stop inside one. Feed then keeps the unfinished bytes and Waiting
 * reports them, until more bytes arrive or Timeout settles them as a key, a character or nothing.
 */
#include "frontends/terminal/input_parser.h"

#include <gtest/gtest.h>

namespace {

using frontends::terminal::InputEvent;
using frontends::terminal::InputParser;
using pc::keyboard::Key;
using Kind = InputEvent::Kind;

// The code is a PC scan code, and extended marks the keys sent with an E0 prefix: 0x48 with it is
// the Up arrow of the separate cursor block.
InputEvent K(uint8_t code, bool extended, bool shift = false, bool ctrl = false, bool alt = false) {
  InputEvent e;
  e.kind = Kind::kKey;
  e.key = Key{code, extended};
  e.shift = shift;
  e.ctrl = ctrl;
  e.alt = alt;
  return e;
}
// Here ch is a code page 437 byte, not Unicode: é is 0x82. Ctrl with a letter is expected as the
// small letter plus the flag, so byte 0x01 is C('a', true).
InputEvent C(uint8_t ch, bool ctrl = false, bool alt = false) {
  InputEvent e;
  e.kind = Kind::kChar;
  e.ch = ch;
  e.ctrl = ctrl;
  e.alt = alt;
  return e;
}
// Ctrl+C has a kind of its own and does not arrive as the character c with ctrl set.
InputEvent Interrupt() {
  InputEvent e;
  e.kind = Kind::kInterrupt;
  return e;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<InputEvent> events;
};

// What xterm, VTE, tmux, the Linux console and PuTTY send for the keys a reader uses.
const std::vector<Case> kCases = {
    {"up", "\x1b[A", {K(0x48, true)}},
    {"down", "\x1b[B", {K(0x50, true)}},
    {"right", "\x1b[C", {K(0x4D, true)}},
    {"left", "\x1b[D", {K(0x4B, true)}},
    {"up in application mode", "\x1bOA", {K(0x48, true)}},
    {"home", "\x1b[H", {K(0x47, true)}},
    {"end", "\x1b[F", {K(0x4F, true)}},
    {"home vt220", "\x1b[1~", {K(0x47, true)}},
    {"end vt220", "\x1b[4~", {K(0x4F, true)}},
    {"home rxvt", "\x1b[7~", {K(0x47, true)}},
    {"end application", "\x1bOF", {K(0x4F, true)}},
    {"insert", "\x1b[2~", {K(0x52, true)}},
    {"delete", "\x1b[3~", {K(0x53, true)}},
    {"page up", "\x1b[5~", {K(0x49, true)}},
    {"page down", "\x1b[6~", {K(0x51, true)}},
    {"F1", "\x1bOP", {K(0x3B, false)}},
    {"F4", "\x1bOS", {K(0x3E, false)}},
    {"F1 vt220", "\x1b[11~", {K(0x3B, false)}},
    {"F1 linux console", "\x1b[[A", {K(0x3B, false)}},
    {"F5 linux console", "\x1b[[E", {K(0x3F, false)}},
    {"F5", "\x1b[15~", {K(0x3F, false)}},
    {"F6", "\x1b[17~", {K(0x40, false)}},
    {"F10", "\x1b[21~", {K(0x44, false)}},
    {"F11", "\x1b[23~", {K(0x57, false)}},
    {"F12", "\x1b[24~", {K(0x58, false)}},
    {"keypad 5", "\x1b[E", {K(0x4C, false)}},
    {"ctrl+right", "\x1b[1;5C", {K(0x4D, true, false, true)}},
    {"shift+up", "\x1b[1;2A", {K(0x48, true, true)}},
    {"alt+page down", "\x1b[6;3~", {K(0x51, true, false, false, true)}},
    {"ctrl+F1", "\x1b[1;5P", {K(0x3B, false, false, true)}},
    {"ctrl+home", "\x1b[1;5H", {K(0x47, true, false, true)}},
    {"shift+tab", "\x1b[Z", {K(0x0F, false, true)}},
    {"enter", "\r", {K(0x1C, false)}},
    {"line feed is enter", "\n", {K(0x1C, false)}},
    {"tab", "\t", {K(0x0F, false)}},
    {"backspace del", "\x7f", {K(0x0E, false)}},
    {"backspace ctrl+h", "\x08", {K(0x0E, false)}},
    {"ctrl+c", "\x03", {Interrupt()}},
    {"ctrl+a", "\x01", {C('a', true)}},
    {"ctrl+z", "\x1a", {C('z', true)}},
    {"printable", "aZ 7~", {C('a'), C('Z'), C(' '), C('7'), C('~')}},
    {"alt+x", "\x1bx", {C('x', false, true)}},
    {"utf-8 to code page 437", "\xc3\xa9\xe2\x96\x88", {C(0x82), C(0xDB)}},
    {"a character cp437 lacks",
     "\xe2\x82\xac"
     "a",
     {C('a')}},
    {"unknown sequence skipped", "\x1b[99~x", {C('x')}},
    {"private sequence skipped", "\x1b[?1;2cx", {C('x')}},
    {"several at once", "\x1b[A\x1b[Bq", {K(0x48, true), K(0x50, true), C('q')}},
};

TEST(TerminalInput, KnownSequences) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    InputParser parser;
    EXPECT_EQ(parser.Feed(c.bytes), c.events);
    // Bytes still held after a complete sequence would be joined to the next key.
    EXPECT_FALSE(parser.Waiting());
  }
}

TEST(TerminalInput, SequenceSplitAcrossReads) {
  InputParser parser;
  EXPECT_TRUE(parser.Feed("\x1b").empty());
  EXPECT_TRUE(parser.Feed("[1;").empty());
  // The modifier parameter is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl, so the 5 here is Ctrl,
  // and D is Left.
  EXPECT_EQ(parser.Feed("5D"), std::vector<InputEvent>{K(0x4B, true, false, true)});
  EXPECT_TRUE(parser.Feed("\xe2\x96").empty());
  // The three bytes make U+2591, the light shade, which is 0xB0 in code page 437.
  EXPECT_EQ(parser.Feed("\x91"), std::vector<InputEvent>{C(0xB0)});
}

TEST(TerminalInput, LoneEscIsTheEscKeyOnceNothingFollows) {
  InputParser parser;
  EXPECT_TRUE(parser.Feed("\x1b").empty());
  EXPECT_TRUE(parser.Waiting());
  EXPECT_EQ(parser.Timeout(), std::vector<InputEvent>{K(0x01, false)});
  EXPECT_FALSE(parser.Waiting());
  // A held Esc repeating: every one is the key.
  EXPECT_EQ(parser.Feed("\x1b\x1b\x1b"), (std::vector<InputEvent>{K(0x01, false), K(0x01, false)}));
  // Each of the first two Escs was settled by the Esc after it. The third could still begin a
  // sequence, so it takes the timeout.
  EXPECT_EQ(parser.Timeout(), std::vector<InputEvent>{K(0x01, false)});
}

TEST(TerminalInput, UnfinishedSequenceIsDroppedOnTimeout) {
  InputParser parser;
  EXPECT_TRUE(parser.Feed("\x1b[1;5").empty());
  EXPECT_TRUE(parser.Timeout().empty());
  EXPECT_FALSE(parser.Waiting());
  // Had the old bytes been kept, this a would have ended their sequence and been lost as a letter.
  EXPECT_EQ(parser.Feed("a"), std::vector<InputEvent>{C('a')});
  // Meta+[ cannot be told from a sequence's start until nothing follows.
  EXPECT_TRUE(parser.Feed("\x1b[").empty());
  // With nothing after the bracket the two bytes count as Alt+[, whereas the sequence above had
  // already got parameters and gave no event.
  EXPECT_EQ(parser.Timeout(), std::vector<InputEvent>{C('[', false, true)});
}

}  // namespace
