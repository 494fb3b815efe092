// Whether what the card shows has changed, judged from the inputs of the picture rather than from the
// picture itself: the registers, the DAC as caught at the last retrace, the memory the mode scans, the
// font, and the blink phases where something on screen blinks. Comparing these costs a few microseconds;
// building and comparing a whole frame costs a millisecond, which an idle reader would pay 70 times a
// second.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "pc/core/memory.h"
#include "pc/chips/vga/vga.h"
#include "pc/chips/vga/vga_state.h"

namespace pc::vga {
namespace detail {
namespace {

constexpr uint32_t kTextWindowBytes = 0x8000;

Inputs CurrentInputs() {
  const State& s = S();
  Inputs in;
  in.misc = s.misc;
  in.attr_shown = s.attr_index & 0x20;
  in.pixel_mask = s.dac.pixel_mask;
  in.seq = s.seq;
  in.crtc = s.crtc;
  in.gc = s.gc;
  in.attr = s.attr;
  in.layout = s.laid;
  if (GraphicsMode()) {
    in.dac = s.shown_dac;
  } else {
    // A program may cycle colours the text attributes never reach.
    for (int i = 0; i < 16; ++i) {
      uint32_t rgb = TextColour(i);
      std::memcpy(&in.dac[i * 4], &rgb, 4);
    }
    in.dac[64] = s.attr[0x11];
    std::memcpy(&in.dac[65], &s.shown_dac[s.attr[0x11] * 3], 3);
  }
  return in;
}

// Calls visit(scan line, CRTC address of its row, whether the row differs from the last line's) for
// every displayed scan line.
template <typename Visit>
void ForEachScanLine(Visit visit) {
  int lines = DisplayedLines();
  uint32_t last_address = UINT32_MAX;
  for (int y = 0; y < lines; ++y) {
    uint32_t address = SourceOfScanLine(y).row_address;
    visit(y, address, address != last_address);
    last_address = address;
  }
}

uint32_t CellOffset(uint32_t row_address, int column) { return ((row_address + uint32_t(column)) * 2) & 0x7FFF; }

bool SomethingBlinks() {
  if (!(S().attr[0x10] & 0x08)) return false;
  const uint8_t* text = Ptr(kTextVideoSeg, 0);
  int cols = Columns();
  bool blinks = false;
  ForEachScanLine([&](int, uint32_t address, bool new_row) {
    for (int c = 0; new_row && !blinks && c < cols; ++c) blinks = text[CellOffset(address, c) + 1] & 0x80;
  });
  return blinks;
}

// The memory the renderer reads in the current layout, as one or more blocks.
struct Block {
  const uint8_t* bytes;
  size_t size;
};
int ScannedBlocks(Block (&blocks)[4]) {
  const State& s = S();
  switch (s.laid) {
    case Layout::kText: blocks[0] = {Ptr(kTextVideoSeg, 0), kTextWindowBytes}; return 1;
    case Layout::kChained: blocks[0] = {Ptr(kGraphicsVideoSeg, 0), kWindowBytes}; return 1;
    case Layout::kBanked: blocks[0] = {s.vesa_memory.data(), 640 * 480}; return 1;
    case Layout::kPlanar:
      for (int p = 0; p < 4; ++p) blocks[p] = {s.planes[p].data(), kWindowBytes};
      return 4;
  }
  return 0;
}

bool Matches(const std::vector<uint8_t>& kept, const Block* blocks, int count) {
  size_t at = 0;
  for (int i = 0; i < count; ++i) {
    if (kept.size() < at + blocks[i].size || std::memcmp(kept.data() + at, blocks[i].bytes, blocks[i].size) != 0)
      return false;
    at += blocks[i].size;
  }
  return kept.size() == at;
}

void Keep(std::vector<uint8_t>& kept, const Block* blocks, int count) {
  kept.clear();
  for (int i = 0; i < count; ++i) kept.insert(kept.end(), blocks[i].bytes, blocks[i].bytes + blocks[i].size);
}

// Text mode with only cells changed: the bands of scan lines whose cells differ from what was kept.
std::vector<FrameRows> ChangedTextLines(const std::vector<uint8_t>& kept) {
  std::vector<FrameRows> bands;
  const uint8_t* now = Ptr(kTextVideoSeg, 0);
  int cols = Columns();
  bool differs = false;
  ForEachScanLine([&](int y, uint32_t address, bool new_row) {
    if (new_row) {
      differs = false;
      for (int c = 0; c < cols && !differs; ++c) {
        uint32_t at = CellOffset(address, c);
        differs = now[at] != kept[at] || now[at + 1] != kept[at + 1];
      }
    }
    if (!differs) return;
    if (!bands.empty() && bands.back().last == y - 1) bands.back().last = y;
    else bands.push_back({y, y});
  });
  return bands;
}
}  // namespace
}  // namespace detail

uint64_t DisplayVersion() {
  using namespace detail;
  FoldWindow();
  Inputs inputs = CurrentInputs();
  bool text = !GraphicsMode();
  bool same_inputs = S().seen.valid && inputs == S().seen.inputs;
  Block blocks[4];
  int count = ScannedBlocks(blocks);
  bool memory_matches = same_inputs && Matches(S().seen.memory, blocks, count);
  bool same_memory = memory_matches;
  // The two character maps the sequencer selects: 256 glyphs of 32 bytes each, in plane 2.
  uint8_t seq3 = S().seq[3];
  auto map_at = [](int map) { return uint32_t((map & 3) * 0x4000 + ((map & 4) ? 0x2000 : 0)); };
  Block font[2] = {{S().planes[2].data() + map_at((seq3 & 3) | ((seq3 >> 3) & 4)), 0x2000},
                   {S().planes[2].data() + map_at(((seq3 >> 2) & 3) | ((seq3 >> 2) & 4)), 0x2000}};
  bool same_font = !text || (S().seen.valid && Matches(S().seen.font, font, 2));

  std::vector<FrameRows> bands{{0, INT_MAX}};
  if (same_inputs && same_font && !same_memory && inputs.layout == Layout::kText) {
    bands = ChangedTextLines(S().seen.memory);
    // Text memory beyond the screen (the pages a program prepares out of sight) changes nothing shown.
    same_memory = bands.empty();
  }
  if (!memory_matches) Keep(S().seen.memory, blocks, count);
  if (text && !same_font) Keep(S().seen.font, font, 2);

  if (!(same_inputs && same_memory)) S().seen.blinks = text && SomethingBlinks();
  Phases phases;
  if (text) {
    if (DisplayedCursor().visible) phases.cursor = int((Frames() / 8) & 1);
    if (S().seen.blinks) phases.chars = int((Frames() / 16) & 1);
  }
  bool same = same_inputs && same_memory && same_font && phases == S().seen.phases;
  if (!same) {
    ++S().seen.version;
    bool cells_only = same_inputs && same_font && phases == S().seen.phases;
    S().seen.changed = cells_only ? std::move(bands) : std::vector<FrameRows>{{0, INT_MAX}};
  }
  S().seen.inputs = inputs;
  S().seen.phases = phases;
  S().seen.valid = true;
  return S().seen.version;
}

const std::vector<FrameRows>& ChangedRows() { return detail::S().seen.changed; }

}  // namespace pc::vga
