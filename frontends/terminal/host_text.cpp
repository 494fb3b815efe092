#include "frontends/terminal/host_text.h"

#include "frontends/terminal/screen.h"
#include "pc/host/cp437/cp437.h"

namespace frontends::terminal {

std::string HostText::Convert(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    auto b = uint8_t(c);
    if (held_cr_) {
      held_cr_ = false;
      if (b == '\n') {
        out += '\n';
        continue;
      }
      out += '\r';
    }
    if (b == '\r') {
      held_cr_ = true;
    } else {
      out += pc::cp437::TextToUtf8(std::string_view(&c, 1));
    }
  }
  return out;
}

std::string HostText::Finish() {
  if (!held_cr_) return {};
  held_cr_ = false;
  return "\r";
}

}  // namespace frontends::terminal
