// Scenario scripts: one command a line, read whole before the run starts so that a mistake on line 40
// is reported before the program has done anything.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/chips/keyboard/keyboard.h"
#include "pc/chips/vga/vga.h"

namespace frontends::scenario {

struct Duration {
  uint64_t amount = 0;  // milliseconds, or frames (vertical retraces)
  bool frames = false;
};

enum class Op {
  kWait,
  kKey,
  kType,
  kDown,
  kUp,
  kClick,
  kMouse,
  kUntilText,
  kUntilMode,
  kExpectRow,
  kExpectText,
  kExpectNoText,
  kExpectMode,
  kExpectFile,
  kScreenshot,
  kDump,
  kQuit,
};

// One press: the modifiers go down first and up last; Pause has its own sequence and no break.
struct Press {
  std::vector<pc::keyboard::Key> modifiers;
  pc::keyboard::Key key;
  bool pause = false;
  std::optional<uint8_t> typed;  // a character the US layout has no key for, as a national layout gives it
};

struct Command {
  int line = 0;
  Op op = Op::kWait;
  Duration duration;           // wait; until ... within
  std::vector<Press> presses;  // key, type; down and up hold one
  std::string text;            // code page 437: until text, expect row/text/no text, contains
  bool has_contains = false;   // expect file NAME contains "S"
  std::string path;            // host path: expect file, screenshot, dump
  int x = 0, y = 0;            // click column and row (1-based), mouse mickeys, expect row number
  bool right_button = false;
  pc::vga::DisplayMode mode = pc::vga::DisplayMode::kText;
};

constexpr Duration kDefaultWithin{60000, false};

// The whole script, or nullopt with error set to "scenario:LINE: what is wrong".
std::optional<std::vector<Command>> ParseScript(std::string_view text, std::string& error);

std::string ModeName(pc::vga::DisplayMode mode);
std::string DurationText(Duration d);

}  // namespace frontends::scenario
