#include "pc/host/quoted_name.h"

#include <cstdio>

namespace pc::host {
namespace {

void Escape(std::string& out, unsigned char byte) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02x", byte);
  out += text;
}

// The length of the well-formed UTF-8 sequence at s, or 0.
size_t SequenceLength(std::string_view s) {
  auto b = static_cast<unsigned char>(s[0]);
  size_t length = (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || length > s.size()) return 0;
  char32_t code = length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < length; ++k) {
    auto c = static_cast<unsigned char>(s[k]);
    if ((c & 0xC0) != 0x80) return 0;
    code = (code << 6) | (c & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code >= 0x80 && code <= 0x9F) return 0;  // C1 controls: a terminal obeys them too
  return length;
}

}  // namespace

std::string QuotedName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  size_t i = 0;
  while (i < name.size()) {
    auto b = static_cast<unsigned char>(name[i]);
    if (b == '\\') {
      out += "\\\\";
      ++i;
    } else if (b < 0x20 || b == 0x7F) {
      Escape(out, b);
      ++i;
    } else if (b < 0x80) {
      out += char(b);
      ++i;
    } else if (size_t length = SequenceLength(name.substr(i)); length != 0) {
      out.append(name.substr(i, length));
      i += length;
    } else {
      Escape(out, b);
      ++i;
    }
  }
  return out;
}

}  // namespace pc::host
