// A wait on the input status through WaitIn8 must be the loop of reads it stands for: the same end time,
// the same value, interrupts taken at the same moments, handlers seeing the same statuses, and the card
// left as the loop would leave it. Each run below makes the same waits on a fresh machine twice, once
// read by read and once through WaitIn8, and the two records must agree entry for entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/core/clock.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/pic.h"
#include "pc/core/ports.h"
#include "pc/chips/vga/vga.h"
#include "pc/chips/vga/vga_state.h"
#include "support/booted_machine.h"

namespace {

struct Adapter {
  pc::Adapter video;
  uint16_t status_port;
};

struct WaitCase {
  uint8_t mask, want;
};
// Both bits, each way, together, and a mask that any read satisfies.
constexpr WaitCase kWaits[] = {{0x08, 0x08}, {0x08, 0x00}, {0x01, 0x01}, {0x01, 0x00},
                               {0x09, 0x09}, {0x09, 0x01}, {0x09, 0x00}, {0x00, 0x00}};

enum Entry : uint64_t { kTimer = 1, kKey, kWaitEnd };

class Recorder {
 public:
  explicit Recorder(uint16_t port) : port_(port) {}
  void Note(Entry kind, uint64_t value) { log.insert(log.end(), {kind, pc::Now(), value}); }
  uint16_t port() const { return port_; }
  std::vector<uint64_t> log;
  int timer_calls = 0, key_calls = 0;
  uint64_t frames = 0;

 private:
  uint16_t port_;
};

uint32_t Next(uint32_t& seed) { return seed = seed * 1664525u + 1013904223u; }

// The timer at an odd rate of about 1.3 kHz whose handler reads the status and now and then takes time
// itself; a second line raised at scattered moments whose handler reads the status, sets the attribute
// controller's flip-flop (which the next read of the status clears again) and moves the vertical total
// by a line, so the beam starts over from that moment.
void InstallHandlers(Recorder& rec) {
  const uint16_t crtc = uint16_t(rec.port() - 6);
  pc::Out8(crtc, 0x11);
  pc::Out8(uint16_t(crtc + 1), uint8_t(pc::In8(uint16_t(crtc + 1)) & 0x7F));
  pc::Out8(0x43, 0x34);
  pc::Out8(0x40, 0x89);
  pc::Out8(0x40, 0x03);
  pc::SetVector(0x08, [&rec](pc::Regs&) {
    rec.Note(kTimer, pc::In8(rec.port()));
    if (++rec.timer_calls % 4 == 0) pc::PassTime(7);
    pc::Out8(0x20, 0x20);
  });
  pc::SetVector(0x09, [&rec, crtc](pc::Regs&) {
    ++rec.key_calls;
    rec.Note(kKey, pc::In8(rec.port()));
    pc::Out8(0x3C0, 0x20);
    uint8_t index = pc::In8(crtc);
    pc::Out8(crtc, 0x06);
    pc::Out8(uint16_t(crtc + 1), rec.key_calls % 2 ? 0xC0 : 0xBF);
    pc::Out8(crtc, index);
    pc::Out8(0x20, 0x20);
  });
}

void RaiseKeyAt(pc::Ticks when) {
  pc::Schedule(when, [] { pc::pic::Raise(1); });
}

// Before each wait: none at all (a loop straight after another), a tick, the very edge the status
// changes on, a tick either side of it, a stretch of time, a request due on that edge or a tick after it,
// a request due some time into the wait, with interrupts on or off.
void Gap(uint32_t& seed, bool& masked) {
  using pc::vga::detail::NextStatusChange;
  switch (Next(seed) >> 29) {
    case 0: break;
    case 1: pc::PassTime(1); break;
    case 2: pc::PassTime(NextStatusChange() - pc::Now()); break;
    case 3: pc::PassTime(NextStatusChange() - pc::Now() - 1); break;
    case 4: pc::PassTime(NextStatusChange() - pc::Now() + 1); break;
    case 5: pc::PassTime(Next(seed) % 20000); break;
    case 6: RaiseKeyAt(Next(seed) % 2 ? NextStatusChange() + (Next(seed) & 1) : pc::Now() + Next(seed) % 3000); break;
    default:
      pc::Cli();
      masked = true;
      RaiseKeyAt(pc::Now() + Next(seed) % 3000);
      break;
  }
}

// One wait of a run: the seed picks what it waits for; through_wait says which way it is made.
using Wait = uint8_t (*)(uint16_t port, uint32_t& seed, bool through_wait);

uint8_t WaitForLevel(uint16_t port, uint32_t& seed, bool through_wait) {
  const WaitCase& w = kWaits[Next(seed) >> 29];
  if (through_wait) return pc::WaitIn8(port, w.mask, w.want);
  uint8_t value;
  while (((value = pc::In8(port)) & w.mask) != w.want) {}
  return value;
}

// Rising edges of the display disable (the starts of blanking intervals) or of the retrace: none, one, a
// few, the 32 a scroll step waits, 400 (past the shown lines, so over a vertical retrace) and several
// frames' worth; every one longer than a few lines spans timer ticks.
uint8_t WaitForEdges(uint16_t port, uint32_t& seed, bool through_wait) {
  constexpr uint32_t kCounts[] = {0, 1, 3, 32, 32, 160, 400, 1000};
  const uint8_t mask = Next(seed) % 8 == 0 ? 0x08 : 0x01;
  const uint32_t count = kCounts[Next(seed) >> 29];
  // A write to the attribute controller just before: the wait's first read must set its flip-flop back.
  if (Next(seed) % 4 == 0) pc::Out8(0x3C0, 0x20);
  if (through_wait) {
    pc::WaitIn8Edges(port, mask, count);
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      while (pc::In8(port) & mask) {}
      while (!(pc::In8(port) & mask)) {}
    }
  }
  return uint8_t(count);
}

std::vector<uint64_t> RunWaits(const Adapter& adapter, Wait wait, int waits, bool through_wait, Recorder& rec) {
  pc::MachineConfig config;
  config.video = adapter.video;
  testsupport::BootMachine(config);
  InstallHandlers(rec);
  uint32_t seed = 12345;
  for (int i = 0; i < waits; ++i) {
    bool masked = false;
    Gap(seed, masked);
    rec.Note(kWaitEnd, wait(adapter.status_port, seed, through_wait));
    rec.log.push_back(pc::vga::FrameCount());
    rec.log.push_back(pc::vga::detail::InputStatus());
    rec.log.push_back(pc::vga::detail::S().attr_flip_data);
    if (masked) pc::Sti();
  }
  rec.frames = pc::vga::FrameCount();
  pc::Shutdown();
  return rec.log;
}

void ExpectSameRecords(const Adapter& adapter, Wait wait, int waits, int frames) {
  Recorder by_reads(adapter.status_port), by_wait(adapter.status_port);
  std::vector<uint64_t> expected = RunWaits(adapter, wait, waits, false, by_reads);
  std::vector<uint64_t> seen = RunWaits(adapter, wait, waits, true, by_wait);

  // The run must have met what it is about: interrupts during waits, many frames of waiting.
  EXPECT_GT(by_reads.timer_calls, 2500);
  EXPECT_GT(by_reads.key_calls, waits / 6);
  EXPECT_GT(by_reads.frames, uint64_t(frames));
  ASSERT_GT(expected.size(), size_t(waits) * 6);
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(seen[i], expected[i]) << "entry " << i / 3 << " of the record differs";
  }
}

class WaitIn8Test : public ::testing::TestWithParam<Adapter> {};

TEST_P(WaitIn8Test, AWaitIsTheLoopOfReadsItStandsFor) { ExpectSameRecords(GetParam(), WaitForLevel, 3000, 100); }

TEST_P(WaitIn8Test, AWaitForEdgesIsTheLoopOfReadsItStandsFor) {
  ExpectSameRecords(GetParam(), WaitForEdges, 1500, 500);
}

INSTANTIATE_TEST_SUITE_P(Adapters, WaitIn8Test,
                         ::testing::Values(Adapter{pc::Adapter::kVga, 0x3DA}, Adapter{pc::Adapter::kVgaMono, 0x3BA}));

// A port that no device decodes has no shortcut: the wait reads it as the loop would, bus cycle by bus
// cycle, and ends at once when the floating bus satisfies it.
TEST(WaitIn8Plain, APortWithoutAShortcutIsReadAsTheLoopWould) {
  testsupport::BootMachine();
  pc::Ticks before = pc::Now();
  EXPECT_EQ(pc::WaitIn8(0x3BA, 0x08, 0x08), 0xFF) << "the colour card leaves the mono status port open";
  EXPECT_EQ(pc::Now() - before, pc::TicksFromUs(1) + 1);
  pc::Shutdown();
}

}  // namespace
