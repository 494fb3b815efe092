// The card's state in one record: the DSP on the bus (dsp.cpp) and its DMA output (output.cpp).
#pragma once
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "pc/chips/audio/mixer.h"
#include "pc/chips/sb/sb.h"
#include "pc/core/clock.h"

namespace pc::sb {

// Commands and their argument bytes; `since` is the first version that knows them (major << 8 | minor).
struct Command {
  uint8_t code;
  int arguments;
  uint16_t since;
};
struct Dsp {
  bool present = false;
  CardSettings card;
  bool in_reset = false;
  std::deque<uint8_t> ready;  // bytes for the read data port
  uint8_t last_read = 0xFF;
  const Command* pending = nullptr;
  uint8_t arguments[2] = {0, 0};
  int arguments_got = 0;
  uint32_t block_size = 0x800;
};

namespace output {
struct Output {
  int dma_channel = 1;
  int irq = 5;
  uint32_t period_us = 256;
  bool active = false;  // a transfer has been started and has not ended
  bool auto_init = false;
  bool paused = false;
  bool stalled = false;  // the DMA channel stopped delivering
  bool end_after_block = false;
  uint32_t auto_block = 0;
  uint64_t block_left = 0;  // samples of the running block still to fetch
  Ticks anchor = 0;
  uint64_t fetched = 0;  // samples fetched since the anchor
  EventId block_end = 0;
  bool interrupt_up = false;
  bool speaker = false;
  uint8_t dac = 0x80;
  audio::StreamId stream = 0;
  uint64_t rendered = 0;  // the next stream index owed
  // The DAC's changes still to be heard: (stream index it starts at, byte), read from `heard` on. A byte
  // equal to the one before it changes nothing and is not kept (a card playing silence keeps none).
  std::vector<std::pair<uint64_t, uint8_t>> fetched_bytes;
  size_t heard = 0;
  uint8_t last_fetched = 0x80;
  std::vector<int16_t> scratch;
};
}  // namespace output

struct State {
  Dsp dsp;
  output::Output output;
};
extern State state_record;
inline State& S() { return state_record; }

}  // namespace pc::sb
