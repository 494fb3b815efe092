#include <cstring>

#include "pc/core/interrupts.h"
#include "pc/runtime/runtime.h"

namespace pc::rt {

// Walks the environment block DOS gave the program: NAME=VALUE strings, an empty one ending the list.
std::string GetEnv(std::string_view name) {
  Regs r;
  r.ah = 0x62;  // the program's PSP
  Int(0x21, r);
  uint16_t env_seg = Peek16(r.bx, 0x2C);
  uint32_t off = 0;
  while (off < 32768 && Peek8(env_seg, uint16_t(off)) != 0) {
    const char* entry = reinterpret_cast<const char*>(Ptr(env_seg, uint16_t(off)));
    size_t length = strnlen(entry, 32768 - off);
    std::string_view text(entry, length);
    if (text.size() > name.size() && text[name.size()] == '=' && text.substr(0, name.size()) == name)
      return std::string(text.substr(name.size() + 1));
    off += uint32_t(length) + 1;
  }
  return {};
}

}  // namespace pc::rt
