// A program polling the input status in a tight loop is moved on from edge to edge rather than read by
// read; it must still see every change of both bits, each at the moment the card's timing puts it:
// 25.175 MHz dots, 800 a line (640 shown), 449 lines a frame (400 shown, retrace on lines 412 and 413).
#include <vector>

#include "vga_fixture.h"

namespace vga_test {
namespace {

constexpr uint64_t kDotHz = 25175000, kLineDots = 800, kFrameLines = 449;

// The first tick at which the beam, started at `origin`, has reached `dot`.
pc::Ticks TickOfDot(pc::Ticks origin, uint64_t dot) {
  return origin + pc::Ticks((dot * pc::kPitHz + kDotHz - 1) / kDotHz);
}

uint8_t StatusAtDot(uint64_t dot) {
  uint64_t pos = dot % (kLineDots * kFrameLines);
  uint64_t line = pos / kLineDots, x = pos % kLineDots;
  return uint8_t(((line >= 400 || x >= 640) ? 0x01 : 0) | ((line == 412 || line == 413) ? 0x08 : 0));
}

struct Edge {
  pc::Ticks at;
  uint8_t status;
  friend bool operator==(const Edge&, const Edge&) = default;
};

// Every change of the status from `from_dot` on, for `frames` frames, worked out dot by dot.
std::vector<Edge> DocumentedEdges(pc::Ticks origin, uint64_t from_dot, int frames) {
  std::vector<Edge> edges;
  uint8_t last = StatusAtDot(from_dot);
  uint64_t end = from_dot + uint64_t(frames) * kLineDots * kFrameLines;
  for (uint64_t dot = from_dot + 1; dot < end; ++dot) {
    uint8_t now = StatusAtDot(dot);
    if (now != last) edges.push_back({TickOfDot(origin, dot), now});
    last = now;
  }
  return edges;
}

TEST_F(VgaTest, ATightPollLoopSeesEveryEdgeOfBothBitsWhenItHappens) {
  // The beam started when the machine booted; start polling at an odd moment inside a frame.
  pc::Ticks origin = pc::Now();
  pc::PassTime(5003);
  uint64_t from_dot = (pc::Now() - origin) * kDotHz / pc::kPitHz;
  std::vector<Edge> expected = DocumentedEdges(origin, from_dot, 2);
  ASSERT_GT(expected.size(), 1600u);  // two a shown line, four more a frame

  std::vector<Edge> seen;
  uint8_t last = Status();
  while (seen.size() < expected.size()) {
    uint8_t now = Status();
    if (now != last) seen.push_back({read_at, now});
    last = now;
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(seen[i].status, expected[i].status) << "edge " << i;
    ASSERT_EQ(seen[i].at, expected[i].at) << "edge " << i;
  }
}

TEST_F(VgaTest, WaitsOnEitherBitEndOnTheirEdgeAndCountTheirLines) {
  // 32 waits for the blanking take 32 lines; a retrace wait ends at the start of line 412.
  WaitRetrace();
  pc::Ticks retrace = read_at;
  WaitRetrace();
  pc::Ticks frame = read_at - retrace;
  EXPECT_TRUE(frame == 17024 || frame == 17025) << "one frame of 359200 dots, not " << frame << " ticks";
  pc::PassTime(pc::TicksFromMs(3));  // into the shown lines
  WaitDisplay();
  pc::Ticks first = read_at;
  for (int i = 0; i < 32; ++i) WaitDisplay();
  double lines = double(read_at - first) * kDotHz / pc::kPitHz / kLineDots;
  EXPECT_NEAR(lines, 32.0, 0.01);
}

}  // namespace
}  // namespace vga_test
