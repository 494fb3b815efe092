/*
 * Reads the program's parameters at start-up and turns them into global switch flags.
 * ReadCommandLine collects the parameters and passes them to ParseSwitches, which looks each one
 * up in a table of words and flag pointers. With no parameters a hint is shown and the program
 * goes on; with an unknown one the help lines are printed and the program ends.
 */
#include "program/shell/command_line.h"

#include <array>

#include "program/bank/bank.h"
#include "pc/runtime/runtime.h"
#include "program/shell/shell.h"

namespace {

// Ties an upper-case word to the global flag it sets; a new switch needs an entry in the table and
// a line in the help screen.
struct SwitchName {
  const char* word;
  bool* flag;
};

const std::array<SwitchName, 8> kSwitches = {{
    {"DEFAULT", &SwitchDefault},
    {"TXTFILE", &SwitchTxtFile},
    {"NOINTRO", &SwitchNoIntro},
    {"NOGIF", &SwitchNoGif},
    {"LOWRES", &SwitchLowRes},
    {"NOMOD", &SwitchNoMod},
    {"NOMUSIC", &SwitchNoMusic},
    {"NOSNDFX", &SwitchNoSoundFx},
}};

// Gives the word after the leading - or /, in upper case, so -nogif and /NoGif both become NOGIF.
// Anything else gives an empty word, which matches no table entry and is therefore refused as
// unknown.
std::string SwitchWord(const std::string& param) {
  if (param.size() < 2 || (param[0] != '-' && param[0] != '/')) return {};
  std::string word = param.substr(1);
  for (char& c : word)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return word;
}

// Code page 437 box-drawing characters.
constexpr char kHorizontal = '\xC4', kVertical = '\xB3';
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9';

}  // namespace

// Flags are set as the words are met, so those before a bad parameter stay set when this returns
// false. An empty list returns true.
bool ParseSwitches(const std::vector<std::string>& params) {
  for (const std::string& param : params) {
    std::string word = SwitchWord(param);
    bool known = false;
    for (const SwitchName& s : kSwitches) {
      if (word == s.word) {
        *s.flag = true;
        known = true;
        break;
      }
    }
    if (!known) return false;
  }
  return true;
}

std::vector<std::string> HelpScreenLines() {
  const std::array<std::string, 3> cells = {"Zebrolux", "Commandline", "Configuration"};
  // Each run of lines matches its cell's padded text; the right corner closes every cell, as drawn.
  std::string top(1, kTopLeft), middle(1, kVertical), bottom(1, kBottomLeft);
  for (const std::string& cell : cells) {
    // Two blanks on each side: a cell of 11 letters gets 15 columns in all three lines, which
    // keeps the borders aligned.
    std::string padded = "  " + cell + "  ";
    top += std::string(padded.size(), kHorizontal) + kTopRight;
    middle += padded + kVertical;
    bottom += std::string(padded.size(), kHorizontal) + kBottomRight;
  }
  return {top,
          middle,
          bottom,
          "  /default - Restore options to default",
          "  /txtfile - Create text version",
          "  /nointro - Skip introduction",
          "  /nogif   - Disable VGA graphics",
          "  /lowres  - Use only low resolution graphics",
          "  /nomusic - Disable music",
          "  /nomod   - Disable digital music",
          "  /nosndfx - Disable sound effects"};
}

void ReadCommandLine() {
  std::vector<std::string> params;
  for (int i = 1; i <= pc::rt::ParamCount(); ++i) params.push_back(pc::rt::ParamStr(i));
  if (params.empty()) {
    pc::rt::WriteLn("Type " + IssueTable.IssueName + " /? for Help");
    pc::rt::Delay(500);
    return;
  }
  // The /? of the hint is not in the table; it reaches the help screen as an unknown switch.
  if (ParseSwitches(params)) return;
  for (const std::string& line : HelpScreenLines()) pc::rt::WriteLn(line);
  pc::rt::Halt(0);
}
