#include "frontends/scenario/script.h"

#include <cctype>

#include "pc/host/cp437/cp437.h"

namespace frontends::scenario {
namespace {
using pc::keyboard::Key;
using pc::vga::DisplayMode;

struct Token {
  std::string text;
  bool quoted = false;
};

struct ParseError {
  std::string what;
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<Token> Tokenize(std::string_view line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token t{"", true};
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          if (i >= line.size() || (line[i] != '"' && line[i] != '\\'))
            throw ParseError{"unknown escape in a string (only \\\" and \\\\ are escapes)"};
          d = line[i++];
        }
        t.text += d;
      }
      if (!closed) throw ParseError{"string not closed (a \" is missing)"};
      tokens.push_back(std::move(t));
    } else {
      Token t;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') {
        if (line[i] == '#') break;
        t.text += line[i++];
      }
      tokens.push_back(std::move(t));
    }
  }
  return tokens;
}

// Walks the tokens of one line; every getter says what it wanted when the line runs short.
class Line {
 public:
  explicit Line(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}
  bool AtEnd() const { return at_ >= tokens_.size(); }
  const Token* Peek() const { return AtEnd() ? nullptr : &tokens_[at_]; }
  const Token& Next(const char* wanted) {
    if (AtEnd()) throw ParseError{std::string("missing ") + wanted};
    return tokens_[at_++];
  }
  std::string Word(const char* wanted) {
    const Token& t = Next(wanted);
    if (t.quoted) throw ParseError{std::string("expected ") + wanted + ", found a string"};
    return t.text;
  }
  // A string in double quotes, converted to code page 437.
  std::string Text(const char* wanted) {
    const Token& t = Next(wanted);
    if (!t.quoted) throw ParseError{std::string("expected ") + wanted + " in double quotes, found '" + t.text + "'"};
    size_t bad_at = 0;
    auto cp437 = pc::cp437::FromUtf8(t.text, &bad_at);
    if (!cp437)
      throw ParseError{"the string \"" + t.text + "\" has a character code page 437 lacks (at byte " +
                       std::to_string(bad_at + 1) + ")"};
    return *cp437;
  }
  // A file name, bare or quoted; kept as the host spells it.
  std::string Path(const char* wanted) {
    const Token& t = Next(wanted);
    if (t.text.empty()) throw ParseError{std::string("empty ") + wanted};
    return t.text;
  }
  int Integer(const char* wanted, int low, int high) {
    std::string w = Word(wanted);
    std::string_view digits = w;
    bool has_sign = !digits.empty() && (digits[0] == '-' || digits[0] == '+');
    if (has_sign) digits.remove_prefix(1);
    bool ok = !digits.empty() && digits.size() <= 6;
    long value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') ok = false;
      if (ok) value = value * 10 + (c - '0');
    }
    if (!w.empty() && w[0] == '-') value = -value;
    if (!ok || value < low || value > high)
      throw ParseError{std::string("bad ") + wanted + " '" + w + "' (" + std::to_string(low) + " to " +
                       std::to_string(high) + ")"};
    return int(value);
  }
  void End() {
    if (!AtEnd()) {
      const Token& t = tokens_[at_];
      throw ParseError{"unexpected " + (t.quoted ? "\"" + t.text + "\"" : "'" + t.text + "'") + " at the end"};
    }
  }

 private:
  std::vector<Token> tokens_;
  size_t at_ = 0;
};

Duration ParseDuration(const std::string& w) {
  size_t digits = 0;
  while (digits < w.size() && w[digits] >= '0' && w[digits] <= '9') ++digits;
  std::string unit = Lower(std::string_view(w).substr(digits));
  if (digits == 0 || digits > 9 || (unit != "ms" && unit != "s" && unit != "f"))
    throw ParseError{"bad duration '" + w + "' (write 250ms, 2s or 3f)"};
  uint64_t n = std::stoull(w.substr(0, digits));
  if (unit == "s") return {n * 1000, false};
  return {n, unit == "f"};
}

DisplayMode ParseMode(const std::string& w) {
  std::string m = Lower(w);
  if (m == "text") return DisplayMode::kText;
  if (m == "13h") return DisplayMode::kMode13h;
  if (m == "modex") return DisplayMode::kModeX;
  if (m == "vesa") return DisplayMode::kVesa;
  throw ParseError{"unknown mode '" + w + "' (text, 13h, modex or vesa)"};
}

// Set 1 make codes of the left modifier keys.
constexpr Key kLeftShift{0x2A, false};
constexpr Key kLeftCtrl{0x1D, false};
constexpr Key kLeftAlt{0x38, false};
// The extra key of 102-key keyboards: it stands in for whichever key a national layout puts an accented
// letter on, the letter itself going with it as the typed character.
constexpr Key kNationalKey{0x56, false};

Key KeyNamed(const std::string& name) {
  if (auto k = pc::keyboard::KeyByName(name)) return *k;
  // Letters may be written in either case.
  if (name.size() == 1) {
    std::string other = Lower(name);
    if (auto k = pc::keyboard::KeyByName(other)) return *k;
  }
  throw ParseError{"unknown key '" + name + "'"};
}

Press ParsePress(const std::string& written) {
  Press p;
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= written.size(); ++i) {
    if (i == written.size() || written[i] == '+') {
      parts.push_back(written.substr(start, i - start));
      start = i + 1;
    }
  }
  bool any_empty = false;
  for (const auto& part : parts) any_empty = any_empty || part.empty();
  if (any_empty) parts = {written};  // a key whose name holds a '+'
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string m = Lower(parts[i]);
    if (m == "shift") p.modifiers.push_back(kLeftShift);
    else if (m == "ctrl") p.modifiers.push_back(kLeftCtrl);
    else if (m == "alt") p.modifiers.push_back(kLeftAlt);
    else throw ParseError{"unknown modifier '" + parts[i] + "' in '" + written + "' (Shift, Ctrl or Alt)"};
  }
  const std::string& name = parts.back();
  if (Lower(name) == "pause") {
    if (!p.modifiers.empty()) throw ParseError{"Pause takes no modifier"};
    p.pause = true;
    return p;
  }
  p.key = KeyNamed(name);
  return p;
}

void ParseWithin(Line& line, Command& c) {
  c.duration = kDefaultWithin;
  if (const Token* t = line.Peek(); t && !t->quoted && Lower(t->text) == "within") {
    line.Next("within");
    c.duration = ParseDuration(line.Word("a duration after 'within'"));
  }
}

Command ParseCommand(Line& line) {
  Command c;
  std::string verb = Lower(line.Word("command"));
  if (verb == "wait") {
    c.op = Op::kWait;
    c.duration = ParseDuration(line.Word("duration"));
  } else if (verb == "key") {
    c.op = Op::kKey;
    c.presses.push_back(ParsePress(line.Word("key name")));
    while (!line.AtEnd()) c.presses.push_back(ParsePress(line.Word("key name")));
  } else if (verb == "type") {
    c.op = Op::kType;
    c.text = line.Text("text to type");
    for (unsigned char ch : c.text) {
      auto stroke = pc::keyboard::StrokeForChar(ch);
      Press p;
      if (stroke) {
        if (stroke->shift) p.modifiers.push_back(kLeftShift);
        p.key = stroke->key;
      } else if (ch >= 0x80) {
        p.key = kNationalKey;
        p.typed = ch;
      } else {
        throw ParseError{"character " + std::to_string(int(ch)) + " cannot be typed; use key for special keys"};
      }
      c.presses.push_back(p);
    }
  } else if (verb == "down" || verb == "up") {
    c.op = verb == "down" ? Op::kDown : Op::kUp;
    Press p = ParsePress(line.Word("key name"));
    if (p.pause || !p.modifiers.empty())
      throw ParseError{verb + " takes one plain key (hold modifiers with their own down)"};
    c.presses.push_back(p);
  } else if (verb == "click") {
    c.op = Op::kClick;
    std::string button = Lower(line.Word("button (left or right)"));
    if (button != "left" && button != "right") throw ParseError{"unknown button '" + button + "' (left or right)"};
    c.right_button = button == "right";
    c.x = line.Integer("column", 1, 80);
    c.y = line.Integer("row", 1, 25);
  } else if (verb == "mouse") {
    c.op = Op::kMouse;
    c.x = line.Integer("DX", -32768, 32767);
    c.y = line.Integer("DY", -32768, 32767);
  } else if (verb == "until") {
    std::string what = Lower(line.Word("'text' or 'mode'"));
    if (what == "text") {
      c.op = Op::kUntilText;
      c.text = line.Text("text to wait for");
    } else if (what == "mode") {
      c.op = Op::kUntilMode;
      c.mode = ParseMode(line.Word("mode"));
    } else {
      throw ParseError{"until what? '" + what + "' (text or mode)"};
    }
    ParseWithin(line, c);
  } else if (verb == "expect") {
    std::string what = Lower(line.Word("'row', 'text', 'no', 'mode' or 'file'"));
    if (what == "row") {
      c.op = Op::kExpectRow;
      c.y = line.Integer("row number", 1, 25);
      c.text = line.Text("row text");
    } else if (what == "text") {
      c.op = Op::kExpectText;
      c.text = line.Text("text");
    } else if (what == "no") {
      if (Lower(line.Word("'text' after 'no'")) != "text") throw ParseError{"write 'expect no text \"S\"'"};
      c.op = Op::kExpectNoText;
      c.text = line.Text("text");
    } else if (what == "mode") {
      c.op = Op::kExpectMode;
      c.mode = ParseMode(line.Word("mode"));
    } else if (what == "file") {
      c.op = Op::kExpectFile;
      c.path = line.Path("file name");
      if (const Token* t = line.Peek(); t && !t->quoted && Lower(t->text) == "contains") {
        line.Next("contains");
        c.has_contains = true;
        c.text = line.Text("text the file contains");
      }
    } else {
      throw ParseError{"expect what? '" + what + "' (row, text, no text, mode or file)"};
    }
  } else if (verb == "screenshot") {
    c.op = Op::kScreenshot;
    c.path = line.Path("PNG file name");
  } else if (verb == "dump") {
    c.op = Op::kDump;
    c.path = line.Path("text file name");
  } else if (verb == "quit") {
    c.op = Op::kQuit;
  } else {
    throw ParseError{"unknown command '" + verb + "'"};
  }
  line.End();
  return c;
}
}  // namespace

std::optional<std::vector<Command>> ParseScript(std::string_view text, std::string& error) {
  std::vector<Command> commands;
  int number = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // editors that mark UTF-8 files
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++number;
    try {
      Line line(Tokenize(raw));
      if (line.AtEnd()) continue;
      Command c = ParseCommand(line);
      c.line = number;
      commands.push_back(std::move(c));
    } catch (const ParseError& e) {
      error = "scenario:" + std::to_string(number) + ": " + e.what;
      return std::nullopt;
    }
  }
  return commands;
}

std::string ModeName(DisplayMode mode) {
  switch (mode) {
    case DisplayMode::kText: return "text";
    case DisplayMode::kMode13h: return "13h";
    case DisplayMode::kModeX: return "modex";
    case DisplayMode::kVesa: return "vesa";
  }
  return "?";
}

std::string DurationText(Duration d) {
  if (d.frames) return std::to_string(d.amount) + "f";
  if (d.amount % 1000 == 0) return std::to_string(d.amount / 1000) + "s";
  return std::to_string(d.amount) + "ms";
}

}  // namespace frontends::scenario
