#include "pc/core/memory.h"

#include <vector>

namespace pc {
namespace {
std::vector<uint8_t>& Space() {
  static std::vector<uint8_t> space(kAddressSpace, 0);
  return space;
}
}  // namespace

uint8_t* Mem() { return Space().data(); }
void ClearMemory() { std::fill(Space().begin(), Space().end(), uint8_t{0}); }

}  // namespace pc
