/*
 * Turns a settings string such as "A220 I5 D1 T4" into the card's port, IRQ, DMA channel and DSP
 * version. Each field is found by its letter and parsed on its own; one that is absent, malformed
 * or out of range leaves the default in CardSettings standing.
 */
#include <cctype>
#include <optional>
#include <string>

#include "pc/chips/sb/sb.h"

namespace pc::sb {
namespace {

// The number after the first occurrence of the letter, up to the next blank.
std::optional<uint32_t> Field(const std::string& text, char letter, int base) {
  size_t at = text.find(letter);
  if (at == std::string::npos) return std::nullopt;
  size_t end = text.find(' ', at + 1);
  std::string digits = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
  // Six digits at most keep the value within 32 bits, even in hex (FFFFFF).
  if (digits.empty() || digits.size() > 6) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    int d = std::isdigit(uint8_t(c)) ? c - '0' : (base == 16 && c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    value = value * uint32_t(base) + uint32_t(d);
  }
  return value;
}

struct TypeVersion {
  uint32_t type;
  uint8_t major, minor;
};
constexpr TypeVersion kTypeVersions[] = {
    {1, 1, 5},  // Sound Blaster 1.0/1.5
    {2, 3, 2},  // Sound Blaster Pro
    {3, 2, 1},  // Sound Blaster 2.0
    {4, 3, 2},  // Sound Blaster Pro 2
    {5, 3, 2},  // Sound Blaster Pro (MCA)
    {6, 4, 5},  // Sound Blaster 16
};

}  // namespace

CardSettings CardFromBlaster(std::string_view blaster) {
  std::string text(blaster);
  // Field matches capital letters only, for the field names and the hex digits alike.
  for (char& c : text) c = char(std::toupper(uint8_t(c)));
  CardSettings card;
  // The upper limit keeps the highest port offset, 0Eh, within 16 bits: FFF0h + 0Eh = FFFEh.
  if (auto port = Field(text, 'A', 16); port && *port > 0 && *port <= 0xFFF0) card.port = uint16_t(*port);
  if (auto irq = Field(text, 'I', 10); irq && *irq >= 2 && *irq <= 15) card.irq = int(*irq);
  if (auto dma = Field(text, 'D', 10); dma && *dma <= 3) card.dma = int(*dma);
  if (auto type = Field(text, 'T', 10)) {
    for (const TypeVersion& t : kTypeVersions) {
      if (t.type != *type) continue;
      card.version_major = t.major;
      card.version_minor = t.minor;
    }
  }
  return card;
}

}  // namespace pc::sb
