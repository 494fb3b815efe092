#include "tools/zeb-modules/module_text.h"

#include <sstream>
#include <stdexcept>

#include "tools/zeb-modules/synth.h"

namespace zebmodules {

namespace {

// Row 0 of the tracker's period table: octaves 1 to 4, C to B.
constexpr uint16_t kPeriods[48] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360,
                                   339, 320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143,
                                   135, 127, 120, 113, 107, 101, 95,  90,  85,  80,  75,  71,  67,  63,  60,  56};
constexpr const char* kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};

[[noreturn]] void Fail(int line, const std::string& what) {
  throw std::runtime_error(std::to_string(line) + ": " + what);
}

int Number(const std::string& word, int line, int low, int high, int base = 10) {
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(word, &used, base);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != word.size() || value < low || value > high)
    Fail(line, "\"" + word + "\" is not a number from " + std::to_string(low) + " to " + std::to_string(high));
  return value;
}

uint16_t PeriodOf(const std::string& note, int line) {
  if (note.size() == 3) {
    for (int k = 0; k < 12; ++k)
      if (note.compare(0, 2, kNoteNames[k]) == 0 && note[2] >= '1' && note[2] <= '4')
        return kPeriods[(note[2] - '1') * 12 + k];
  }
  Fail(line, "\"" + note + "\" is no note: write C-2, F#3 (octaves 1 to 4)");
}

void ReadEffect(const std::string& text, Cell& cell, int line) {
  if (text.size() != 3) Fail(line, "effect \"" + text + "\" is three hex digits, like A04 or F05");
  int value = Number(text, line, 0, 0xFFF, 16);
  cell.effect = uint8_t(value >> 8);
  cell.parameter = uint8_t(value);
}

// "." nothing; "~EFF" an effect alone; "NOTE[/SAMPLE][/EFF]".
Cell ReadToken(const std::string& token, int line) {
  Cell cell;
  if (token == ".") return cell;
  if (token[0] == '~') {
    ReadEffect(token.substr(1), cell, line);
    return cell;
  }
  std::vector<std::string> parts;
  std::stringstream in(token);
  for (std::string part; std::getline(in, part, '/');) parts.push_back(part);
  if (parts.empty() || parts.size() > 3) Fail(line, "\"" + token + "\" is not NOTE/SAMPLE/EFFECT");
  cell.period = PeriodOf(parts[0], line);
  if (parts.size() > 1 && !parts[1].empty()) cell.sample = uint8_t(Number(parts[1], line, 1, 31));
  if (parts.size() > 2) ReadEffect(parts[2], cell, line);
  return cell;
}

}  // namespace

Module ReadModuleText(const std::string& text) {
  Module m;
  std::istringstream lines(text);
  std::string raw;
  int line = 0;
  std::array<std::array<Cell, 4>, 64>* pattern = nullptr;
  while (std::getline(lines, raw)) {
    ++line;
    if (size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream in(raw);
    std::string word;
    if (!(in >> word)) continue;
    if (word == "title") {
      std::getline(in >> std::ws, m.title);
      if (m.title.size() > 20) Fail(line, "a module's title holds 20 characters");
    } else if (word == "sample") {
      std::string number, name, kind, length, key;
      if (!(in >> number >> name >> kind >> length)) Fail(line, "write: sample NUMBER NAME KIND LENGTH [volume V]");
      SampleDef s;
      s.name = name.substr(0, 22);
      s.data = Synthesise(kind, Number(length, line, 2, 65534), &s.loops);
      if (s.data.empty()) Fail(line, "no instrument kind \"" + kind + "\"");
      if (in >> key) {
        std::string v;
        if (key != "volume" || !(in >> v)) Fail(line, "after the length only \"volume V\" may follow");
        s.volume = uint8_t(Number(v, line, 0, 64));
      }
      m.samples[Number(number, line, 1, 31)] = s;
    } else if (word == "order") {
      for (std::string entry; in >> entry;) m.orders.push_back(uint8_t(Number(entry, line, 0, 63)));
    } else if (word == "pattern") {
      std::string number;
      in >> number;
      pattern = &m.patterns[Number(number, line, 0, 63)];
    } else if (word == "chan" || word == "row") {
      if (!pattern) Fail(line, "a \"" + word + "\" line belongs to a pattern: write \"pattern N\" first");
      int first = 0, every = 1;
      bool repeat = false;
      std::string channel, next;
      if (word == "row") {
        std::string row, chan_word;
        in >> row >> chan_word;
        first = Number(row, line, 0, 63);
        if (chan_word != "chan") Fail(line, "write: row R chan C: TOKEN");
      }
      in >> channel;
      bool colon = !channel.empty() && channel.back() == ':';
      if (colon) channel.pop_back();
      int c = Number(channel, line, 0, 3);
      while (!colon && in >> next) {
        colon = next.back() == ':';
        if (colon) next.pop_back();
        if (next == "every") {
          in >> next;
          colon = next.back() == ':';
          if (colon) next.pop_back();
          every = Number(next, line, 1, 64);
        } else if (next == "repeat") {
          repeat = true;
        } else if (!next.empty()) {
          Fail(line, "\"" + next + "\": a channel line is \"chan C [every N] [repeat]: TOKENS\"");
        }
      }
      if (!colon) Fail(line, "the tokens of a channel line follow a colon");
      std::vector<Cell> cells;
      for (std::string token; in >> token;) cells.push_back(ReadToken(token, line));
      if (cells.empty()) continue;
      size_t k = 0;
      for (int row = first; row < 64 && (repeat || k < cells.size()); row += every, ++k) {
        const Cell& cell = cells[k % cells.size()];
        if (cell.period || cell.sample || cell.effect || cell.parameter) (*pattern)[size_t(row)][size_t(c)] = cell;
      }
    } else {
      Fail(line, "unknown word \"" + word + "\" (title, sample, order, pattern, chan, row)");
    }
  }
  if (m.orders.empty()) Fail(line, "the module has no order line");
  for (uint8_t p : m.orders)
    if (!m.patterns.count(p))
      Fail(line, "the order list names pattern " + std::to_string(p) + ", which is not written");
  return m;
}

std::vector<uint8_t> WriteModule(const Module& m) {
  std::vector<uint8_t> b(1084, 0);
  std::copy(m.title.begin(), m.title.end(), b.begin());
  for (const auto& [i, s] : m.samples) {
    size_t e = size_t(20 + 30 * (i - 1));
    std::copy(s.name.begin(), s.name.end(), b.begin() + long(e));
    size_t words = s.data.size() / 2;
    b[e + 22] = uint8_t(words >> 8), b[e + 23] = uint8_t(words);
    b[e + 25] = s.volume;
    // A looped tone repeats after its first word; a one-shot gives the tracker's "no loop" of one word.
    size_t loop_start = s.loops ? 1 : 0, loop_words = s.loops ? words - 1 : 1;
    b[e + 26] = uint8_t(loop_start >> 8), b[e + 27] = uint8_t(loop_start);
    b[e + 28] = uint8_t(loop_words >> 8), b[e + 29] = uint8_t(loop_words);
  }
  b[950] = uint8_t(m.orders.size());
  b[951] = 127;
  std::copy(m.orders.begin(), m.orders.end(), b.begin() + 952);
  const char tag[] = "M.K.";
  std::copy(tag, tag + 4, b.begin() + 1080);
  int highest = 0;
  for (uint8_t p : m.orders) highest = std::max(highest, int(p));
  for (int p = 0; p <= highest; ++p) {
    auto it = m.patterns.find(p);
    for (int row = 0; row < 64; ++row)
      for (int c = 0; c < 4; ++c) {
        Cell cell = it != m.patterns.end() ? it->second[size_t(row)][size_t(c)] : Cell{};
        b.push_back(uint8_t((cell.sample & 0xF0) | (cell.period >> 8)));
        b.push_back(uint8_t(cell.period));
        b.push_back(uint8_t((cell.sample & 0x0F) << 4 | cell.effect));
        b.push_back(cell.parameter);
      }
  }
  for (const auto& [i, s] : m.samples) b.insert(b.end(), s.data.begin(), s.data.begin() + long(s.data.size() / 2 * 2));
  return b;
}

}  // namespace zebmodules
