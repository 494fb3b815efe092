// The viewer's status line: the position track with its marker and the two commands, shown at the
// bottom of the screen through the split screen from video offset 0.
#include <array>
#include <cstring>

#include "program/bank/settings.h"
#include "program/viewer/viewer.h"

namespace {

constexpr char kStatusText[] = " [                                                   ]  [F1]=Options [S]=Search ";
static_assert(sizeof(kStatusText) - 1 == 80);

constexpr int kTrackFirst = 2, kTrackLast = 52;
constexpr uint16_t kTrackCell = 0x08FA;
constexpr int kDimCells[] = {56, 59, 69, 71};  // the brackets around F1 and S
constexpr int kOptionsFirst = 56, kOptionsLast = 67;

// The position marker, character and attribute.
constexpr std::array<uint16_t, 7> kThumbCells = {0x0C2E, 0x06FA, 0x08F9, 0x076F, 0x08F9, 0x06FA, 0x0C2E};

}  // namespace

int16_t LastPercent = -1;

int16_t StatusPercent(uint16_t scan, int32_t pos, uint32_t size) {
  int32_t rows = int32_t(size / 160);
  if (rows <= 24) return 100;
  return int16_t(((((pos / 80) * 16 + scan) * 100) / (rows - 24)) / 16);
}

void DrawStatusLine(uint16_t scan, int32_t pos, uint32_t size) {
  int16_t percent = StatusPercent(scan, pos, size);
  if (percent == LastPercent) return;
  LastPercent = percent;
  std::array<uint16_t, 80> line;
  for (int i = 0; i < 80; ++i) line[i] = uint16_t(0x0700 | uint8_t(kStatusText[i]));
  for (int i = kTrackFirst; i <= kTrackLast; ++i) line[i] = kTrackCell;
  for (int i : kDimCells) line[i] = uint16_t(0x0800 | (line[i] & 0xFF));
  if (OptionsLocked)
    for (int i = kOptionsFirst; i <= kOptionsLast; ++i) line[i] = 0;
  int half = percent / 2;
  for (int t = 0; t < int(kThumbCells.size()); ++t) {
    int cell = half - 1 + t;
    if (cell >= kTrackFirst && cell <= kTrackLast) line[cell] = kThumbCells[t];
  }
  uint8_t* video = pc::Ptr(VideoAt(kStatusLineAt));
  for (int i = 0; i < 80; ++i) {
    video[2 * i] = uint8_t(line[i] & 0xFF);
    video[2 * i + 1] = uint8_t(line[i] >> 8);
  }
}
