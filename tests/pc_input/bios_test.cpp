#include "input_fixture.h"
#include "pc/firmware/bios/bios.h"
#include "support/booted_machine.h"

namespace pc_input_test {
namespace {

namespace bda = pc::bios::bda;
using BiosTest = Machine;

uint8_t Bda8(uint16_t off) { return pc::Peek8(pc::kBiosDataSeg, off); }
uint32_t Ticks() { return pc::Peek32(pc::kBiosDataSeg, bda::kTickCount); }

struct TranslationCase {
  std::vector<const char*> held;  // modifiers held down around the key
  const char* key;
  uint16_t enhanced;  // INT 16h AH=10h
  uint16_t old;       // INT 16h AH=00h
};

TEST_F(BiosTest, KeysAndModifiersTranslateToAsciiAndScan) {
  const TranslationCase cases[] = {
      {{}, "a", 0x1E61, 0x1E61},         {{"LShift"}, "a", 0x1E41, 0x1E41},   {{"RShift"}, "1", 0x0221, 0x0221},
      {{"LCtrl"}, "a", 0x1E01, 0x1E01},  {{"RCtrl"}, "c", 0x2E03, 0x2E03},    {{"LAlt"}, "x", 0x2D00, 0x2D00},
      {{}, "Esc", 0x011B, 0x011B},       {{}, "Enter", 0x1C0D, 0x1C0D},       {{}, "Backspace", 0x0E08, 0x0E08},
      {{}, "Tab", 0x0F09, 0x0F09},       {{"LShift"}, "Tab", 0x0F00, 0x0F00}, {{}, "Space", 0x3920, 0x3920},
      {{}, "F1", 0x3B00, 0x3B00},        {{"LShift"}, "F1", 0x5400, 0x5400},  {{"LCtrl"}, "F1", 0x5E00, 0x5E00},
      {{"LAlt"}, "F10", 0x7100, 0x7100}, {{}, "F11", 0x8500, 0x8500},         {{}, "Up", 0x48E0, 0x4800},
      {{}, "PgDn", 0x51E0, 0x5100},      {{"LCtrl"}, "Home", 0x77E0, 0x7700}, {{"LAlt"}, "Down", 0xA000, 0xA000},
      {{}, "KP8", 0x4800, 0x4800},       {{"LShift"}, "KP8", 0x4838, 0x4838}, {{}, "KPEnter", 0xE00D, 0x1C0D},
      {{}, "KP/", 0xE02F, 0x352F},       {{}, "-", 0x0C2D, 0x0C2D},           {{"LShift"}, "/", 0x353F, 0x353F},
  };
  for (const TranslationCase& c : cases) {
    for (int fn : {0x10, 0x00}) {
      for (const char* m : c.held) pc::keyboard::Down(K(m));
      Tap(c.key);
      for (const char* m : c.held) pc::keyboard::Up(K(m));
      pc::PassTime(pc::TicksFromMs(10));
      ASSERT_FALSE(Int16(0x01).zf) << c.key;
      EXPECT_EQ(Int16(uint8_t(fn)).ax, fn == 0x10 ? c.enhanced : c.old) << c.key << " fn " << fn;
      EXPECT_TRUE(Int16(0x01).zf) << c.key;  // exactly one key stored
    }
  }
}

TEST_F(BiosTest, ShiftStateFollowsTheModifierKeys) {
  pc::keyboard::Down(K("LShift"));
  pc::keyboard::Down(K("RCtrl"));
  pc::PassTime(pc::TicksFromMs(10));
  EXPECT_EQ(Bda8(bda::kShiftFlags) & 0x0F, 0x02 | 0x04);
  EXPECT_EQ(Int16(0x02).al & 0x0F, 0x06);
  EXPECT_EQ(Int16(0x12).ah & 0x05, 0x04);  // right Ctrl, not left
  pc::keyboard::Down(K("LCtrl"));
  pc::keyboard::Up(K("RCtrl"));
  pc::PassTime(pc::TicksFromMs(10));
  EXPECT_EQ(Bda8(bda::kShiftFlags) & 0x04, 0x04);  // left Ctrl still holds the combined bit
  pc::keyboard::ReleaseAll();
  pc::PassTime(pc::TicksFromMs(10));
  EXPECT_EQ(Bda8(bda::kShiftFlags), 0);
  EXPECT_TRUE(DrainKeys().empty());
}

TEST_F(BiosTest, CapsLockTogglesOnceEvenWhileRepeating) {
  pc::keyboard::Down(K("CapsLock"));
  pc::PassTime(pc::TicksFromMs(1000));
  pc::keyboard::Up(K("CapsLock"));
  pc::PassTime(pc::TicksFromMs(10));
  EXPECT_EQ(Bda8(bda::kShiftFlags) & 0x40, 0x40);
  Tap("q");
  pc::keyboard::Down(K("LShift"));
  Tap("q");
  pc::keyboard::Up(K("LShift"));
  Tap("1");
  pc::PassTime(pc::TicksFromMs(10));
  EXPECT_EQ(DrainKeys(), (std::vector<uint16_t>{0x1051, 0x1071, 0x0231}));
  Tap("CapsLock");
  EXPECT_EQ(Bda8(bda::kShiftFlags) & 0x40, 0);
}

TEST_F(BiosTest, PauseStoresNothingAndLeavesNumLockAlone) {
  Tap("Pause");
  EXPECT_TRUE(Int16(0x01).zf);
  EXPECT_EQ(Bda8(bda::kShiftFlags), 0);
  Tap("KP8");
  EXPECT_EQ(Int16(0x00).ax, 0x4800);
}

TEST_F(BiosTest, CtrlBreakEmptiesTheBufferAndLeavesAnEmptyKey) {
  int breaks = 0;
  pc::SetVector(0x1B, [&](pc::Regs&) { ++breaks; });
  Tap("a");
  Tap("b");
  pc::keyboard::Down(K("LCtrl"));
  pc::keyboard::PressPause();
  pc::PassTime(pc::TicksFromMs(10));
  pc::keyboard::Up(K("LCtrl"));
  pc::PassTime(pc::TicksFromMs(10));
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(Bda8(bda::kBreakFlag) & 0x80, 0x80);
  EXPECT_EQ(DrainKeys(), std::vector<uint16_t>{0x0000});
}

TEST_F(BiosTest, AltKeypadTypesACharacterCode) {
  pc::keyboard::Down(K("LAlt"));
  Tap("KP6");
  Tap("KP5");
  pc::keyboard::Up(K("LAlt"));
  pc::PassTime(pc::TicksFromMs(10));
  EXPECT_EQ(DrainKeys(), std::vector<uint16_t>{0x0041});
}

TEST_F(BiosTest, HostLayoutCharacterIsStoredWithTheScanCode) {
  pc::keyboard::Down(K("q"), uint8_t('a'));  // an AZERTY keyboard's A key
  pc::keyboard::Up(K("q"));
  pc::keyboard::Down(K("["), uint8_t(0x81));  // ü on a German layout
  pc::keyboard::Up(K("["));
  pc::keyboard::Down(K("KP8"), uint8_t('8'));  // the host's Num Lock is on, ours is off
  pc::keyboard::Up(K("KP8"));
  pc::PassTime(pc::TicksFromMs(20));
  EXPECT_EQ(DrainKeys(), (std::vector<uint16_t>{0x1061, 0x1A81, 0x4800}));
  pc::keyboard::Down(K("["), uint8_t(0x81));  // held: the repeats type the same character
  pc::PassTime(pc::TicksFromMs(550));
  pc::keyboard::Up(K("["));
  pc::PassTime(pc::TicksFromMs(10));
  EXPECT_EQ(DrainKeys(), (std::vector<uint16_t>{0x1A81, 0x1A81}));
}

TEST_F(BiosTest, FullBufferDropsFurtherKeys) {
  const char* letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q"};
  for (const char* l : letters) Tap(l);
  std::vector<uint16_t> keys = DrainKeys();
  ASSERT_EQ(keys.size(), 15u);  // 16 slots, one always free
  EXPECT_EQ(keys.front(), 0x1E61);
  EXPECT_EQ(keys.back(), 0x186F);  // 'o'; 'p' and 'q' were lost
  Tap("z");
  EXPECT_EQ(DrainKeys(), std::vector<uint16_t>{0x2C7A});  // the ring goes on after wrapping
}

TEST_F(BiosTest, WaitingForAKeyPassesTimeUntilOneArrives) {
  pc::Ticks start = pc::Now();
  pc::Schedule(start + pc::TicksFromMs(2000), [] { pc::keyboard::Down(K("Enter")); });
  pc::Regs r = Int16(0x00);
  EXPECT_EQ(r.ax, 0x1C0D);
  EXPECT_GE(pc::Now() - start, pc::TicksFromMs(2000));
  EXPECT_LE(pc::Now() - start, pc::TicksFromMs(2010));
  // The timer went on meanwhile.
  EXPECT_GE(Ticks(), 36u);
}

TEST_F(BiosTest, WaitingWithInterruptsOffStillSeesTheKey) {
  pc::Schedule(pc::Now() + pc::TicksFromMs(100), [] { pc::keyboard::Down(K("y")); });
  pc::Cli();
  EXPECT_EQ(Int16(0x10).ax, 0x1579);
  EXPECT_FALSE(pc::InterruptsEnabled());
  pc::Sti();
}

TEST_F(BiosTest, StoringAKeyByFunction05) {
  pc::Regs r;
  r.ah = 0x05;
  r.cx = 0x3B00;
  pc::Int(0x16, r);
  EXPECT_EQ(r.al, 0);
  EXPECT_EQ(Int16(0x00).ax, 0x3B00);
}

class BiosClockTest : public Machine {
 protected:
  void Boot(const pc::MachineConfig& config, const pc::BootInfo&) override {
    pc::BootInfo info;
    info.start = {2026, 12, 31, 23, 59, 50};
    testsupport::BootMachine(config, info);
  }
};

TEST_F(BiosClockTest, DataAreaAtBoot) {
  EXPECT_EQ(Ticks(), uint32_t(uint64_t(86390) * 1193182 / 65536));
  EXPECT_EQ(pc::Peek16(pc::kBiosDataSeg, bda::kMemoryKb), 640);
  EXPECT_EQ(pc::Peek16(pc::kBiosDataSeg, bda::kBufferStart), 0x1E);
  EXPECT_EQ(pc::Peek16(pc::kBiosDataSeg, bda::kBufferEnd), 0x3E);
  EXPECT_EQ(pc::Peek16(pc::kBiosDataSeg, bda::kBufferHead), 0x1E);
  EXPECT_EQ(pc::Peek16(pc::kBiosDataSeg, bda::kBufferTail), 0x1E);
  uint16_t equipment = pc::Peek16(pc::kBiosDataSeg, bda::kEquipment);
  EXPECT_EQ(equipment & 0x30, 0x20);  // 80x25 colour
  EXPECT_EQ(equipment & 0x04, 0x04);  // pointing device
  pc::Regs r;
  pc::Int(0x11, r);
  EXPECT_EQ(r.ax, equipment);
}

TEST_F(BiosClockTest, RealTimeClockRunsIntoTheNextYear) {
  pc::PassTime(pc::kPitHz * 15);
  pc::Regs r;
  r.ah = 0x02;
  pc::Int(0x1A, r);
  EXPECT_EQ(r.ch, 0x00);
  EXPECT_EQ(r.cl, 0x00);
  EXPECT_EQ(r.dh, 0x05);
  r = pc::Regs();
  r.ah = 0x04;
  pc::Int(0x1A, r);
  EXPECT_EQ(r.cx, 0x2027);
  EXPECT_EQ(r.dh, 0x01);
  EXPECT_EQ(r.dl, 0x01);
  EXPECT_FALSE(r.cf);
}

TEST_F(BiosClockTest, TickCountRollsOverAtMidnightAndFlagsIt) {
  int user_ticks = 0;
  pc::SetVector(0x1C, [&](pc::Regs&) { ++user_ticks; });
  pc::Regs set;
  set.ah = 0x01;
  set.cx = 0x0018;
  set.dx = 0x00AE;  // two ticks before midnight
  pc::Int(0x1A, set);
  pc::PassTime(65536 * 3);
  EXPECT_EQ(user_ticks, 3);
  pc::Regs r;
  r.ah = 0x00;
  pc::Int(0x1A, r);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 1);
  EXPECT_EQ(r.al, 1);
  r = pc::Regs();
  pc::Int(0x1A, r);
  EXPECT_EQ(r.al, 0);  // cleared by the first read
}

TEST_F(BiosTest, TimerTicksAtEighteenPointTwoHertzOverAMinute) {
  uint32_t before = Ticks();
  pc::PassTime(pc::kPitHz * 60);
  EXPECT_EQ(Ticks() - before, 1092u);
  EXPECT_EQ(pc::pic::InService(), 0);  // every tick acknowledged
}

TEST(BiosMachine, MemorySizeComesFromTheConfiguration) {
  pc::MachineConfig config;
  config.dosmem_kb = 512;
  config.mouse = false;
  testsupport::BootMachine(config);
  pc::Regs r;
  pc::Int(0x12, r);
  EXPECT_EQ(r.ax, 512);
  EXPECT_EQ(pc::Peek16(pc::kBiosDataSeg, bda::kEquipment) & 0x04, 0);
  pc::Shutdown();
}

}  // namespace
}  // namespace pc_input_test
