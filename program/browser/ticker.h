// The menu ticker: a list of messages (a length byte, then the characters; a length of 0 ends the list)
// that enter from the right edge of row 25, hold centred, and leave to the left, one column a frame.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

struct TickerState {
  uint32_t position = 0;  // of the current message's length byte
  int32_t scroll = -80;
  int32_t hold = 0;
};

constexpr int kTickerHoldSteps = 240;

// One step. Returns true when the row was built anew (row: 80 cells of character, attribute).
bool TickerStep(const std::vector<uint8_t>& ticker, TickerState& state, std::array<uint8_t, 160>& row);
