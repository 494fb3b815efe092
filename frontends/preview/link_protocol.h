// The lines the builder and the engine of a live preview exchange, one message a line, fields apart by
// tabs. Builder to engine: "reload NOTE PATH TUNES" (a new build, the place to bring the reader back to,
// and the numbers of the tunes it changed, apart by commas, or * when the list of tunes itself changed),
// "error TEXT" (a build failed; the last good one stays). Engine to builder: "place NOTE" (the reader
// moved), "arrived NOTE" (the new build is on screen), "held 1|0" (a form or the options are open, so a
// restart now would lose what the reader is filling in). Newlines and backslashes inside a field are
// written \n and \\.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frontends::preview {

struct Message {
  enum Kind { kReload, kError, kPlace, kArrived, kHeld } kind = kPlace;
  std::string note, path, text;
  std::string changed_tunes;

  // Whether tune number n is among the changed ones.
  bool TuneChanged(int n) const {
    if (changed_tunes == "*") return true;
    std::string list = "," + changed_tunes + ",";
    return list.find("," + std::to_string(n) + ",") != std::string::npos;
  }
};

inline std::string EscapeField(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

inline std::string UnescapeField(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out;
}

inline std::string FormatReload(std::string_view note, std::string_view path, std::string_view changed_tunes) {
  return "reload\t" + EscapeField(note) + "\t" + EscapeField(path) + "\t" + EscapeField(changed_tunes) + "\n";
}
inline std::string FormatError(std::string_view text) { return "error\t" + EscapeField(text) + "\n"; }
inline std::string FormatPlace(std::string_view note) { return "place\t" + EscapeField(note) + "\n"; }
inline std::string FormatArrived(std::string_view note) { return "arrived\t" + EscapeField(note) + "\n"; }
// The reader is filling in what a restart would lose ("1"), or no longer ("0").
inline std::string FormatHeld(bool held) { return std::string("held\t") + (held ? "1" : "0") + "\n"; }

// One line without its newline; nothing when it is no message.
inline std::optional<Message> ParseMessage(std::string_view line) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    size_t tab = line.find('\t', at);
    fields.push_back(UnescapeField(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at)));
    if (tab == std::string_view::npos) break;
    at = tab + 1;
  }
  Message m;
  if (fields[0] == "reload" && fields.size() == 4) {
    m.kind = Message::kReload;
    m.note = fields[1];
    m.path = fields[2];
    m.changed_tunes = fields[3];
  } else if (fields[0] == "error" && fields.size() == 2) {
    m.kind = Message::kError;
    m.text = fields[1];
  } else if ((fields[0] == "place" || fields[0] == "arrived" || fields[0] == "held") && fields.size() == 2) {
    m.kind = fields[0] == "place" ? Message::kPlace : fields[0] == "arrived" ? Message::kArrived : Message::kHeld;
    m.note = fields[1];
  } else {
    return std::nullopt;
  }
  return m;
}

}  // namespace frontends::preview
