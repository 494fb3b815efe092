#include "tools/zeb-build/tune_import.h"

#include <array>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

namespace zebbuild {
namespace {

constexpr int kChannels = 9;
constexpr int kRows = 64;
constexpr int kPatterns = 32;
constexpr int kMaxInstrument = 31;
constexpr uint16_t kOffsetBias = 17;  // the player counts tune offsets from 17 bytes before the tune
constexpr int kMaxJumpTarget = 127;
constexpr int kNoteKeyOff = 15;

// The instrument's 11 bytes in the player's order, as (register group, carrier?) pairs; the C0 byte is 8.
struct InstrumentSlot {
  int group;
  bool carrier;
};
constexpr std::array<InstrumentSlot, 11> kInstrumentLayout = {{{0x20, true},
                                                               {0x20, false},
                                                               {0x40, true},
                                                               {0x40, false},
                                                               {0x60, true},
                                                               {0x60, false},
                                                               {0x80, true},
                                                               {0x80, false},
                                                               {0xC0, false},
                                                               {0xE0, true},
                                                               {0xE0, false}}};
constexpr std::array<int, 5> kOperatorGroups = {0x20, 0x40, 0x60, 0x80, 0xE0};

// Effects the player knows, by their digit; the others do nothing and are refused as a likely mistake.
constexpr std::string_view kEffectDigits = "1235ACDF";

struct ChannelCell {
  int channel = 0;
  int note = 0;  // 0 none, 1..12, 15 key off
  int octave = 0;
  int instrument = 0;
  int effect = 0, parameter = 0;
};
struct Row {
  int number = 0;
  int line = 0;
  std::vector<ChannelCell> cells;
};
struct Pattern {
  int line = 0;
  std::vector<Row> rows;
};
struct Instrument {
  int line = 0;
  std::array<std::optional<uint8_t>, 5> modulator{}, carrier{};
  int feedback = 0;
  bool additive = false;
};
struct OrderEntry {
  bool jump = false;
  int value = 0;
};

struct Tune {
  int speed = 6;
  bool slow = false;
  std::optional<std::string> description;
  std::map<int, Instrument> instruments;
  std::vector<OrderEntry> order;
  int order_line = 0;
  std::map<int, Pattern> patterns;
};

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

std::vector<std::string> Words(std::string_view s) {
  std::istringstream in{std::string(s)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::optional<int> Decimal(const std::string& s, int lo, int hi) {
  if (s.empty() || s.size() > 4) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

std::optional<int> Hex(const std::string& s) {
  if (s.empty() || s.size() > 2) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  return v;
}

// "C-4", "C#4"; "Db4" is not written: sharps only, as trackers show them. The chip's twelve frequency
// numbers of a block run from C# to the C above, so a C is the twelfth note of the block below its octave
// and every other name the note of its own block: C-4 is note 12 of block 3, A-4 note 9 of block 4 (437.7
// Hz). C-0 would need block -1; C-8 is the highest C. The result is (note, block), or nothing.
std::optional<std::pair<int, int>> ParseNote(const std::string& token) {
  static const std::array<std::string_view, 12> kNames = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                          "F#", "G-", "G#", "A-", "A#", "B-"};
  if (token.size() != 3 || token[2] < '0' || token[2] > '8') return std::nullopt;
  std::string name = token.substr(0, 2);
  name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
  int octave = token[2] - '0';
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] != name) continue;
    if (i == 0) return octave >= 1 ? std::optional(std::make_pair(12, octave - 1)) : std::nullopt;
    return octave <= 7 ? std::optional(std::make_pair(int(i), octave)) : std::nullopt;
  }
  return std::nullopt;
}

class Reader {
 public:
  Reader(const std::string& file, Problems& problems) : file_(file), problems_(problems) {}

  bool Read(std::string_view text, Tune& tune);

 private:
  void Error(int line, const std::string& message) { problems_.Error(Where{file_, line, 0}, message); }
  void Warning(int line, const std::string& message) { problems_.Warning(Where{file_, line, 0}, message); }
  void HeaderLine(int line, const std::vector<std::string>& w, const std::string& rest, Tune& tune);
  void InstrumentLine(int line, const std::vector<std::string>& w, Instrument& inst);
  void RowLine(int line, const std::string& text, Pattern& pattern);
  bool ParseCell(int line, int channel, const std::string& text, ChannelCell& cell);

  const std::string& file_;
  Problems& problems_;
  Instrument* instrument_ = nullptr;
  Pattern* pattern_ = nullptr;
};

std::string StripComment(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    // Sharps are written C#4, so only a # that begins a word starts a comment.
    bool word_start = i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]));
    if (line[i] == '#' && !quoted && word_start) return line.substr(0, i);
  }
  return line;
}

bool Reader::Read(std::string_view text, Tune& tune) {
  std::istringstream in{std::string(text)};
  bool seen_magic = false;
  int number = 0;
  for (std::string raw; std::getline(in, raw);) {
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string line = Trim(StripComment(raw));
    if (line.empty()) continue;
    std::vector<std::string> w = Words(line);
    if (!seen_magic) {
      if (w[0] != "zebrolux-tune") {
        Error(number, "a tune source begins with the line 'zebrolux-tune' (see docs/tune-format.md)");
        return false;
      }
      seen_magic = true;
      continue;
    }
    std::string key = Lower(w[0]);
    if (pattern_ && std::isdigit(static_cast<unsigned char>(line[0]))) {
      RowLine(number, line, *pattern_);
    } else if (instrument_ && (key == "modulator" || key == "carrier" || key == "feedback" || key == "connection")) {
      InstrumentLine(number, w, *instrument_);
    } else {
      instrument_ = nullptr;
      pattern_ = nullptr;
      HeaderLine(number, w, Trim(line.substr(w[0].size())), tune);
    }
  }
  if (!seen_magic) Error(0, "the file is empty: a tune source begins with the line 'zebrolux-tune'");
  return seen_magic;
}

void Reader::HeaderLine(int line, const std::vector<std::string>& w, const std::string& rest, Tune& tune) {
  std::string key = Lower(w[0]);
  if (key == "speed") {
    auto v = w.size() == 2 ? Decimal(w[1], 1, 31) : std::nullopt;
    if (!v) return Error(line, "speed is the ticks a row lasts at the start, 1 to 31");
    tune.speed = *v;
  } else if (key == "timing") {
    std::string v = w.size() == 2 ? Lower(w[1]) : "";
    if (v != "normal" && v != "slow") return Error(line, "timing is normal (50 ticks a second) or slow (18.2)");
    tune.slow = v == "slow";
  } else if (key == "description") {
    if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"')
      return Error(line, "description is a text in double quotes");
    std::string d = rest.substr(1, rest.size() - 2);
    for (unsigned char c : d)
      if (c < 0x20 || c > 0x7E) return Error(line, "a description holds printable ASCII characters only");
    tune.description = d;
  } else if (key == "instrument") {
    auto n = w.size() >= 2 ? Decimal(w[1], 1, kMaxInstrument) : std::nullopt;
    if (!n) return Error(line, "instrument needs its number, 1 to 31 (then an optional name in quotes)");
    if (tune.instruments.count(*n)) return Error(line, "instrument " + w[1] + " is defined twice");
    instrument_ = &tune.instruments[*n];
    instrument_->line = line;
  } else if (key == "order") {
    if (!tune.order.empty()) return Error(line, "the order list is given twice");
    tune.order_line = line;
    for (size_t i = 1; i < w.size(); ++i) {
      OrderEntry e;
      std::string t = w[i];
      if (!t.empty() && t[0] == '>') {
        e.jump = true;
        t = t.substr(1);
      }
      auto v = Decimal(t, 0, e.jump ? kMaxJumpTarget : kPatterns - 1);
      if (!v) {
        return Error(line, "'" + w[i] +
                               "' in the order list: give a pattern number 0 to 31, or >N to jump to "
                               "order position N");
      }
      e.value = *v;
      tune.order.push_back(e);
    }
  } else if (key == "pattern") {
    auto n = w.size() == 2 ? Decimal(w[1], 0, kPatterns - 1) : std::nullopt;
    if (!n) return Error(line, "pattern needs its number, 0 to 31");
    if (tune.patterns.count(*n)) return Error(line, "pattern " + w[1] + " is defined twice");
    pattern_ = &tune.patterns[*n];
    pattern_->line = line;
  } else {
    Error(line, "'" + w[0] +
                    "' is not a line of a tune: speed, timing, description, instrument, order, "
                    "pattern, or a row inside a pattern");
  }
}

void Reader::InstrumentLine(int line, const std::vector<std::string>& w, Instrument& inst) {
  std::string key = Lower(w[0]);
  if (key == "feedback") {
    auto v = w.size() == 2 ? Decimal(w[1], 0, 7) : std::nullopt;
    if (!v) return Error(line, "feedback is 0 to 7");
    inst.feedback = *v;
    return;
  }
  if (key == "connection") {
    std::string v = w.size() == 2 ? Lower(w[1]) : "";
    if (v != "fm" && v != "additive") return Error(line, "connection is fm or additive");
    inst.additive = v == "additive";
    return;
  }
  auto& regs = key == "carrier" ? inst.carrier : inst.modulator;
  for (size_t i = 1; i < w.size(); ++i) {
    size_t eq = w[i].find('=');
    auto group = eq == std::string::npos ? std::nullopt : Hex(w[i].substr(0, eq));
    auto value = eq == std::string::npos ? std::nullopt : Hex(w[i].substr(eq + 1));
    size_t slot = kOperatorGroups.size();
    for (size_t g = 0; group && g < kOperatorGroups.size(); ++g)
      if (kOperatorGroups[g] == *group) slot = g;
    if (!value || slot == kOperatorGroups.size()) {
      return Error(line, "'" + w[i] +
                             "': write each register as GROUP=VALUE in hex, the groups being 20, 40, 60, "
                             "80 and E0 (for example 60=F2)");
    }
    regs[slot] = uint8_t(*value);
  }
}

bool Reader::ParseCell(int line, int channel, const std::string& text, ChannelCell& cell) {
  std::vector<std::string> w = Words(text);
  cell.channel = channel;
  std::string where = "channel " + std::to_string(channel) + ": ";
  if (w.size() > 3) {
    Error(line, where + "a cell is NOTE INSTRUMENT EFFECT, like 'C-4 01 A05'");
    return false;
  }
  if (w.size() >= 1) {
    std::string n = Lower(w[0]);
    if (n == "off" || n == "===") {
      cell.note = kNoteKeyOff;
    } else if (n != "---" && n != "...") {
      auto note = ParseNote(w[0]);
      if (!note && (w[0] == "C-0" || w[0] == "c-0")) {
        Error(line, where + "'C-0' is below the chip's lowest note, C#0: the lowest C is C-1");
        return false;
      }
      if (!note) {
        Error(line, where + "'" + w[0] + "' is not a note: C#0 ... B-7 and C-1 ... C-8 (C-0 is below the chip's " +
                        "lowest note), --- or off");
        return false;
      }
      cell.note = note->first;
      cell.octave = note->second;
    }
  }
  if (w.size() >= 2 && w[1] != "..") {
    auto v = Decimal(w[1], 1, kMaxInstrument);
    if (!v) {
      Error(line, where + "'" + w[1] + "' is not an instrument number (01 to 31, or ..)");
      return false;
    }
    cell.instrument = *v;
  }
  if (w.size() >= 3 && w[2] != "...") {
    char digit = char(std::toupper(static_cast<unsigned char>(w[2][0])));
    auto p = w[2].size() == 3 ? Hex(w[2].substr(1)) : std::nullopt;
    if (!p || kEffectDigits.find(digit) == std::string_view::npos) {
      Error(line, where + "'" + w[2] +
                      "' is not an effect: a digit of 1 2 3 5 A C D F and two hex digits, "
                      "like A05");
      return false;
    }
    cell.effect = std::isdigit(static_cast<unsigned char>(digit)) ? digit - '0' : digit - 'A' + 10;
    cell.parameter = *p;
  }
  return true;
}

void Reader::RowLine(int line, const std::string& text, Pattern& pattern) {
  size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  auto number = Decimal(text.substr(0, digits), 0, kRows - 1);
  if (!number) return Error(line, "a row number is 0 to 63");
  if (!pattern.rows.empty() && pattern.rows.back().number >= *number)
    return Error(line, "row " + std::to_string(*number) + " comes after row " +
                           std::to_string(pattern.rows.back().number) + ": rows go down the pattern in order");
  Row row;
  row.number = *number;
  row.line = line;
  std::string rest = text.substr(digits);
  int channel = 0;
  size_t start = 0;
  for (;;) {
    size_t bar = rest.find('|', start);
    std::string cell_text = Trim(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (channel >= kChannels && !cell_text.empty()) return Error(line, "a row has 9 channels (0 to 8), separated by |");
    ChannelCell cell;
    if (!cell_text.empty()) {
      if (!ParseCell(line, channel, cell_text, cell)) return;
      if (cell.note == 0 && cell.instrument != 0)
        return Error(line, "channel " + std::to_string(channel) + ": an instrument only takes effect with a note");
      if (cell.note != 0 || cell.effect != 0) row.cells.push_back(cell);
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
    ++channel;
  }
  pattern.rows.push_back(std::move(row));
}

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}

}  // namespace

bool IsTuneSourceName(std::string_view name) { return name.size() > 5 && name.substr(name.size() - 5) == ".tune"; }

namespace {

using TuneError = std::function<void(int line, const std::string& message)>;

void CheckInstruments(const Tune& tune, const TuneError& error) {
  for (const auto& [number, inst] : tune.instruments) {
    for (size_t g = 0; g < kOperatorGroups.size(); ++g) {
      static const char* kNames[] = {"20", "40", "60", "80", "E0"};
      if (!inst.modulator[g] || !inst.carrier[g])
        error(inst.line, "instrument " + std::to_string(number) + " needs register " + kNames[g] +
                             " of both its modulator and its carrier");
    }
  }
}

void CheckOrder(const Tune& tune, const TuneError& error) {
  if (tune.order.empty()) {
    error(tune.order_line, "the tune needs an order list: order 0 1 ...");
  } else if (tune.order.size() > 255) {
    error(tune.order_line, "the order list holds at most 255 entries");
  } else {
    if (tune.order[0].jump) error(tune.order_line, "the order list begins with a pattern, not a jump");
    for (const OrderEntry& e : tune.order) {
      if (e.jump) {
        if (size_t(e.value) >= tune.order.size())
          error(tune.order_line, ">" + std::to_string(e.value) + " jumps past the end of the order list");
        else if (tune.order[size_t(e.value)].jump)
          error(tune.order_line, ">" + std::to_string(e.value) + " jumps onto another jump");
      } else if (!tune.patterns.count(e.value)) {
        error(tune.order_line, "the order list plays pattern " + std::to_string(e.value) + ", which is not defined");
      }
    }
  }
}

// A note always sounds its instrument afresh, so its level is the instrument's own: a cell that gives no
// instrument plays the channel's last one.
void CheckPatterns(Tune& tune, const TuneError& error) {
  for (auto& [number, pattern] : tune.patterns) {
    std::array<int, kChannels> last{};
    for (Row& row : pattern.rows) {
      for (ChannelCell& cell : row.cells) {
        bool struck = cell.note >= 1 && cell.note <= 12 && cell.effect != 3;
        if (cell.instrument != 0) {
          if (!tune.instruments.count(cell.instrument))
            error(row.line, "instrument " + std::to_string(cell.instrument) + " is not defined");
          last[size_t(cell.channel)] = cell.instrument;
        } else if (struck) {
          if (last[size_t(cell.channel)] == 0)
            error(row.line, "channel " + std::to_string(cell.channel) +
                                ": the pattern's first note on this channel needs an instrument");
          cell.instrument = last[size_t(cell.channel)];
        }
        if (cell.effect == 0xD && cell.parameter >= kRows)
          error(row.line, "a pattern break goes to row 00 to 3F (hex)");
        if (cell.effect == 0xF && cell.parameter == 0) error(row.line, "speed F00 would stop the tune: 01 to 1F");
        if (cell.effect == 0xC && cell.parameter > 63) error(row.line, "a channel level is 00 to 3F (hex)");
        if (cell.effect == 3 && cell.note == kNoteKeyOff)
          error(row.line, "a portamento glides to a note, not to a key off");
      }
    }
  }
}

// The tune in its stored form; the caller checks its size against the player's buffer.
std::vector<uint8_t> EncodeTune(const Tune& tune) {
  std::vector<uint8_t> out;
  out.push_back(uint8_t(tune.speed | (tune.slow ? 0x40 : 0) | (tune.description ? 0x80 : 0)));
  if (tune.description) {
    for (char c : *tune.description) out.push_back(uint8_t(c));
    out.push_back(0);
  }
  for (const auto& [number, inst] : tune.instruments) {
    out.push_back(uint8_t(number));
    for (const InstrumentSlot& slot : kInstrumentLayout) {
      if (slot.group == 0xC0) {
        out.push_back(uint8_t(inst.feedback << 1 | (inst.additive ? 1 : 0)));
        continue;
      }
      size_t g = 0;
      while (kOperatorGroups[g] != slot.group) ++g;
      out.push_back(*(slot.carrier ? inst.carrier : inst.modulator)[g]);
    }
  }
  out.push_back(0);
  out.push_back(uint8_t(tune.order.size()));
  for (const OrderEntry& e : tune.order) out.push_back(uint8_t(e.jump ? 0x80 | e.value : e.value));
  size_t table = out.size();
  out.resize(out.size() + 2 * kPatterns, 0);
  for (const auto& [number, pattern] : tune.patterns) {
    Put16(out, table + 2 * size_t(number), uint16_t(out.size() + kOffsetBias));
    std::vector<const Row*> rows;
    for (const Row& row : pattern.rows)
      if (!row.cells.empty()) rows.push_back(&row);
    if (rows.empty()) {  // an empty pattern still needs one record: a channel record that does nothing
      out.insert(out.end(), {0x80, 0x80, 0x00, 0x00});
      continue;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
      out.push_back(uint8_t(rows[r]->number | (r + 1 == rows.size() ? 0x80 : 0)));
      const auto& cells = rows[r]->cells;
      for (size_t k = 0; k < cells.size(); ++k) {
        const ChannelCell& c = cells[k];
        out.push_back(uint8_t(c.channel | (k + 1 == cells.size() ? 0x80 : 0)));
        out.push_back(uint8_t(c.note | c.octave << 4 | (c.instrument & 0x10) << 3));
        out.push_back(uint8_t((c.instrument & 0x0F) << 4 | c.effect));
        if (c.effect) out.push_back(uint8_t(c.parameter));
      }
    }
    if (out.size() > kMaxTuneBytes) break;
  }
  return out;
}

}  // namespace

std::vector<uint8_t> ImportTune(std::string_view text, const std::string& file, Problems& problems) {
  Tune tune;
  size_t errors_before = problems.ErrorCount();
  Reader reader(file, problems);
  if (!reader.Read(text, tune)) return {};

  auto error = [&](int line, const std::string& message) { problems.Error(Where{file, line, 0}, message); };
  CheckInstruments(tune, error);
  CheckOrder(tune, error);
  CheckPatterns(tune, error);
  if (problems.ErrorCount() != errors_before) return {};

  std::vector<uint8_t> out = EncodeTune(tune);
  if (out.size() > kMaxTuneBytes) {
    problems.Error(Where{file, 0, 0}, "the tune is " + std::to_string(out.size()) + " bytes; the player holds " +
                                          std::to_string(kMaxTuneBytes) + ": shorten it or reuse patterns");
    return {};
  }
  return out;
}

}  // namespace zebbuild
