// The title screen: the issue's title in the big font over a fire that rises from the bottom.
#include <cstring>

#include "program/bank/bank.h"
#include "program/effects/effects.h"
#include "program/effects/scene.h"
#include "pc/core/interrupts.h"
#include "pc/runtime/runtime.h"
#include "program/common/state.h"

FireGenerator FireSeed;

namespace {

// 72 rows of 640 bytes: each row is two identical screen rows, each cell 2x2 pixels; row 71 holds the
// seeds and is not shown.
constexpr int kFireRow = 640;
constexpr int kFireCellRows = 71;
constexpr int kFireColumns = 160;
constexpr uint8_t kSeedHeat = 160;
constexpr uint16_t kShownFireBytes = 44800;  // rows 0..69
constexpr uint16_t kShownFireAt = 19200;     // screen row 60
constexpr int16_t kTitleY = 75;
constexpr uint16_t kTitleImageBytes = 6404;  // 320x20 and the record's size words

}  // namespace

void SeedFireFromDosTime() {
  pc::Regs r;
  r.ah = 0x2C;
  pc::Int(0x21, r);
  FireSeed.lo = r.cx;
  FireSeed.hi = r.dx;
}

// The 32-bit state times 08088405h, plus one.
void AdvanceFire(FireGenerator& state) {
  const uint32_t p = uint32_t(state.lo) * 0x8405u;
  const uint16_t lo = uint16_t(p);
  const uint16_t hi = uint16_t((p >> 16) + uint32_t(state.lo) * 0x0808u + uint32_t(state.hi) * 0x8405u);
  const uint32_t next = (uint32_t(hi) << 16 | lo) + 1;
  state.lo = uint16_t(next);
  state.hi = uint16_t(next >> 16);
}

// Each cell becomes the average of itself, its two neighbours and the cell below and to the right, less
// one, moved up a row. The neighbours are read at their byte offsets as they stand, so at the row ends
// they wrap into the adjacent half-rows; before the buffer's start there is nothing, read as 0.
void FireStep(uint8_t* fire) {
  for (int c = 0; c < kFireColumns; ++c) {
    const int x = 2 * c;
    for (int r = 0; r < kFireCellRows; ++r) {
      const int at = kFireRow * r + x;
      const int left = at >= 2 ? fire[at - 2] : 0;
      int v = (fire[at] + fire[at + 2] + left + fire[at + kFireRow + 2]) / 4;
      if (v > 0) --v;
      if (r >= 1) {
        uint8_t* cell = fire + kFireRow * (r - 1) + x;
        cell[0] = cell[1] = cell[320] = cell[321] = uint8_t(v);
      }
    }
    AdvanceFire(FireSeed);
    fire[kFireRow * kFireCellRows + x] = (FireSeed.hi & 0x8000) ? kSeedHeat : 0;
  }
}

void WriteBig(std::string_view text, int16_t x, int16_t y) {
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t code = uint8_t(text[i]);
    if (code < 32 || code > 127 || BigFont[code - 32u] == nullptr) continue;
    PutImage(int16_t(x + 16 * int(i)), y, BigFont[code - 32u], ModeCopy);
  }
}

void WriteBigCentered(std::string_view text, int16_t y) { WriteBig(text, int16_t(160 - 8 * int(text.size())), y); }

void TitleScreenFire() {
  pc::FarPtr fire_block = pc::rt::GetMem(kFireBufferBytes);
  pc::FarPtr title = pc::rt::GetMem(kTitleImageBytes);
  if (fire_block.IsNull() || title.IsNull()) {  // no room for the buffers: the screen is left out
    if (!fire_block.IsNull()) pc::rt::FreeMem(fire_block, kFireBufferBytes);
    if (!title.IsNull()) pc::rt::FreeMem(title, kTitleImageBytes);
    return;
  }
  uint8_t* fire = pc::Ptr(fire_block);
  SeedFireFromDosTime();
  std::memset(fire, 0, kFireBufferBytes);
  BlackOut();
  WorkPalette = TitlePalette;

  const uint16_t page = ScenePage();
  DrawSegment = kScreenSegment;
  ClearPage();
  DrawSegment = page;
  ClearPage();
  WriteBigCentered(IssueTable.TitleText, kTitleY);
  GetImage(0, kTitleY, kPageWidth - 1, kTitleY + 19, title);

  FadeStep = 2;
  TickCount = 0;
  int16_t shown = 0;
  bool abort = false;
  do {
    WaitRetrace();
    FireStep(fire);
    std::memcpy(pc::Ptr(page, kShownFireAt), fire, kShownFireBytes);
    DrawSegment = page;
    PutImage(0, kTitleY, title, ModeTransparent);
    CopyPage(page, kScreenSegment);
    if (FadeLevel != shown) {
      shown = FadeLevel;
      SetBrightness(uint8_t(shown));
    }
    if (SceneButtonDown()) abort = true;
    if (SceneKeyWaiting() || abort || TickCount >= 400) FadeStep = shown == 2 ? 0 : -4;
  } while (!(FadeStep == 0 && shown == 2));
  pc::rt::FreeMem(title, kTitleImageBytes);
  pc::rt::FreeMem(fire_block, kFireBufferBytes);
  DiscardSceneKeys();
}
