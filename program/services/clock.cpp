/*
 * Draws the time since StartTicks into the text screen. The BIOS tick count becomes seconds, the
 * seconds become ten character and attribute pairs, and these are copied straight into video
 * memory.
 */
#include "program/services/clock.h"

#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "program/common/state.h"

namespace {
constexpr uint8_t kPunctuation = 0x08, kDigit = 0x07;
constexpr uint16_t kClockOffset = 68 * 2;  // column 69 of row 1
}  // namespace

uint32_t ElapsedSeconds(uint32_t bios_ticks, uint32_t start_ticks) {
  // Adding a day before subtracting keeps the unsigned value from going below zero: start 1573000
  // and now 100 give 140 ticks, or 7 seconds.
  uint32_t ticks = (bios_ticks + kTicksPerDay - start_ticks % kTicksPerDay) % kTicksPerDay;
  // 18.2064819 ticks a second, in integers: ticks * 10^7 / 182064819.
  return uint32_t(uint64_t(ticks) * 10000000u / 182064819u);
}

// Digits are split off from the right by 10 and 6 in turn: 3661 becomes [01:01:01].
std::array<uint8_t, 20> ClockCells(uint32_t t) {
  uint8_t s1 = uint8_t(t % 10);
  t /= 10;
  uint8_t s10 = uint8_t(t % 6);
  t /= 6;
  uint8_t m1 = uint8_t(t % 10);
  t /= 10;
  uint8_t m10 = uint8_t(t % 6);
  t /= 6;
  uint8_t h1 = uint8_t(t % 10);
  t /= 10;
  uint8_t h10 = uint8_t(t % 10);
  const uint8_t chars[10] = {'[', uint8_t('0' + h10), uint8_t('0' + h1), ':', uint8_t('0' + m10), uint8_t('0' + m1),
                             ':', uint8_t('0' + s10), uint8_t('0' + s1), ']'};
  std::array<uint8_t, 20> cells{};
  for (int i = 0; i < 10; ++i) {
    cells[size_t(2 * i)] = chars[i];
    bool digit = chars[i] >= '0' && chars[i] <= '9';
    cells[size_t(2 * i + 1)] = digit ? kDigit : kPunctuation;
  }
  return cells;
}

void DrawElapsedClock() {
  pc::Regs r;
  r.ah = 0x00;
  pc::Int(0x1A, r);
  uint32_t ticks = uint32_t(r.cx) << 16 | r.dx;
  std::array<uint8_t, 20> cells = ClockCells(ElapsedSeconds(ticks, StartTicks));
  uint8_t* video = pc::Ptr(pc::FarPtr{kClockOffset, pc::kTextVideoSeg});
  for (size_t i = 0; i < cells.size(); ++i) video[i] = cells[i];
}
