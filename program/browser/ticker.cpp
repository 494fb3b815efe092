#include "program/browser/ticker.h"

#include <cstddef>

using std::size_t;

namespace {
// Bytes past the loaded ticker read as the end of the list, so a ticker cut short never reads beyond it.
uint8_t At(const std::vector<uint8_t>& t, uint64_t i) { return i < t.size() ? t[size_t(i)] : 0; }
}  // namespace

bool TickerStep(const std::vector<uint8_t>& t, TickerState& st, std::array<uint8_t, 160>& row) {
  if (t.empty()) return false;
  if (At(t, st.position) == 0) {
    if (st.position == 0) return false;
    st.position = 0;
    if (At(t, 0) == 0) return false;
  }
  int32_t n = At(t, st.position);
  if (st.scroll == (n + 1) / 2 - 40 && st.hold < kTickerHoldSteps) {
    ++st.hold;
    return false;
  }
  ++st.scroll;
  for (int k = 1; k <= 80; ++k) {
    int32_t i = st.scroll + k;
    bool inside = i >= 1 && i <= n;
    row[size_t(2 * (k - 1))] = inside ? At(t, uint64_t(st.position) + uint64_t(i)) : 0;
    row[size_t(2 * (k - 1) + 1)] = inside ? 0x07 : 0;
  }
  if (n <= st.scroll) {
    st.position += uint32_t(n) + 1;
    st.scroll = -80;
    st.hold = 0;
  }
  return true;
}
