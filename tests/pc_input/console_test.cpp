#include <string>

#include "input_fixture.h"
#include "pc/runtime/console.h"

namespace pc_input_test {
namespace {

// The console with a stand-in video BIOS that records what it is asked to do.
class ConsoleTest : public Machine {
 protected:
  void SetUp() override {
    Machine::SetUp();
    pc::SetVector(0x10, [this](pc::Regs& r) {
      calls.push_back(r);
      if (r.ah == 0x02) pc::Poke16(pc::kBiosDataSeg, 0x50, uint16_t(r.dh << 8 | r.dl));
    });
    // A marker in every cell shows what the console wrote and what it left alone.
    for (uint16_t off = 0; off < 0x8000; off += 2) pc::Poke16(pc::kTextVideoSeg, off, 0x002E);
    pc::con::Init();
  }
  static std::string Row(int row, int from = 1, int count = 80) {
    std::string s;
    for (int x = from - 1; x < from - 1 + count; ++x)
      s += char(pc::Peek8(pc::kTextVideoSeg, uint16_t(row * 160 + x * 2)));
    return s;
  }
  static uint8_t Attr(int row, int col) {
    return pc::Peek8(pc::kTextVideoSeg, uint16_t(row * 160 + (col - 1) * 2 + 1));
  }
  const pc::Regs& LastCursorMove() {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->ah == 0x02) return *it;
    ADD_FAILURE() << "the cursor was never moved";
    return calls.front();
  }
  std::vector<pc::Regs> calls;
};

TEST_F(ConsoleTest, WritesGoToVideoMemoryInTheTextAttribute) {
  pc::con::GotoXY(5, 3);
  pc::con::TextAttr = 0x1E;
  pc::con::Write("Hello");
  EXPECT_EQ(Row(2, 5, 5), "Hello");
  EXPECT_EQ(Attr(2, 5), 0x1E);
  EXPECT_EQ(Attr(2, 9), 0x1E);
  EXPECT_EQ(pc::con::WhereX(), 10);
  EXPECT_EQ(pc::con::WhereY(), 3);
  EXPECT_EQ(LastCursorMove().dh, 2);
  EXPECT_EQ(LastCursorMove().dl, 9);
}

TEST_F(ConsoleTest, ControlCharacters) {
  pc::con::Write("abc\bX\rY\nZ\a");
  EXPECT_EQ(Row(0, 1, 3), "YbX");
  EXPECT_EQ(Row(1, 1, 3), ".Z.");  // LF keeps the column
  EXPECT_EQ(pc::con::WhereX(), 3);
  pc::con::WriteLn();
  EXPECT_EQ(pc::con::WhereX(), 1);
  EXPECT_EQ(pc::con::WhereY(), 3);
}

TEST_F(ConsoleTest, WindowClipsWrapsAndScrolls) {
  // Something outside the window that must survive.
  pc::con::GotoXY(1, 5);
  pc::con::Write("outside");
  pc::con::Window(10, 2, 14, 4);  // 5 columns, 3 rows
  pc::con::Write("aaaaabbbbbcccccdd");
  EXPECT_EQ(Row(1, 10, 5), "bbbbb");
  EXPECT_EQ(Row(2, 10, 5), "ccccc");
  EXPECT_EQ(Row(3, 10, 5), "dd   ");
  EXPECT_EQ(Row(3, 9, 1), ".");
  EXPECT_EQ(Row(3, 15, 1), ".");
  EXPECT_EQ(Row(4, 1, 7), "outside");
  EXPECT_EQ(pc::con::WhereX(), 3);
  EXPECT_EQ(pc::con::WhereY(), 3);
  pc::con::GotoXY(6, 1);  // outside the window: ignored
  EXPECT_EQ(pc::con::WhereX(), 3);
  pc::con::ClrEol();
  EXPECT_EQ(Row(3, 10, 5), "dd   ");
  pc::con::ClrScr();
  EXPECT_EQ(Row(1, 10, 5), "     ");
  EXPECT_EQ(Row(4, 1, 7), "outside");
  EXPECT_EQ(pc::con::WhereX(), 1);
  EXPECT_EQ(pc::con::WhereY(), 1);
}

TEST_F(ConsoleTest, FullScreenScrollsAtTheBottom) {
  pc::con::Write("first");
  for (int i = 0; i < 25; ++i) pc::con::WriteLn("x");
  EXPECT_EQ(Row(0, 1, 1), "x");
  EXPECT_EQ(Row(23, 1, 1), "x");
  EXPECT_EQ(Row(24, 1, 2), "  ");
  EXPECT_EQ(Attr(24, 1), 7);
  EXPECT_EQ(pc::con::WhereY(), 25);
}

TEST_F(ConsoleTest, TallWindowReachesAllTextMemoryAndParksTheCursor) {
  pc::con::Window(1, 1, 80, pc::con::kMaxRows);
  pc::con::GotoXY(1, 201);
  pc::con::Write("end");
  EXPECT_EQ(Row(200, 1, 3), "end");
  pc::con::GotoXY(80, 200);
  EXPECT_EQ(LastCursorMove().dh, 199);
  EXPECT_EQ(LastCursorMove().dl, 79);
  pc::con::Window(1, 1, 80, 202);  // beyond the text memory: refused
  EXPECT_EQ(pc::con::WhereY(), 200);
}

TEST_F(ConsoleTest, CursorMovedByTheBiosIsTakenOver) {
  pc::Poke16(pc::kBiosDataSeg, 0x50, 0x0A05);  // row 10, column 5, as a mode set or DOS output leaves it
  EXPECT_EQ(pc::con::WhereX(), 6);
  EXPECT_EQ(pc::con::WhereY(), 11);
}

TEST_F(ConsoleTest, GraphicsModeDrawsThroughTheBios) {
  pc::Poke8(pc::kBiosDataSeg, 0x49, 0x13);
  pc::con::GotoXY(3, 4);
  calls.clear();
  pc::con::TextAttr = 0x2C;
  pc::con::Write("Hi");
  std::vector<std::pair<uint8_t, uint8_t>> writes;
  for (const pc::Regs& r : calls)
    if (r.ah == 0x09) {
      writes.push_back({r.al, r.bl});
      EXPECT_EQ(r.cx, 1);
    }
  EXPECT_EQ(writes, (std::vector<std::pair<uint8_t, uint8_t>>{{'H', 0x2C}, {'i', 0x2C}}));
  EXPECT_EQ(LastCursorMove().dl, 4);
  EXPECT_EQ(LastCursorMove().dh, 3);
  EXPECT_EQ(Row(3, 3, 2), "..");  // nothing written into text memory
}

TEST_F(ConsoleTest, ReadKeySplitsExtendedKeys) {
  Tap("F1");
  Tap("Up");
  Tap("KPEnter");
  Tap("k");
  EXPECT_EQ(pc::con::ReadKey(), 0);
  EXPECT_EQ(pc::con::ReadKey(), 0x3B);
  EXPECT_TRUE(pc::con::KeyPressed());
  EXPECT_EQ(pc::con::ReadKey(), 0);
  EXPECT_TRUE(pc::con::KeyPressed());  // the scan code half is still to come
  EXPECT_EQ(pc::con::ReadKey(), 0x48);
  EXPECT_EQ(pc::con::ReadKey(), 13);
  EXPECT_EQ(pc::con::ReadKey(), 'k');
  EXPECT_FALSE(pc::con::KeyPressed());
}

TEST_F(ConsoleTest, KeyPressedPassesTimeSoAPollingLoopEnds) {
  pc::Ticks start = pc::Now();
  pc::Schedule(start + pc::TicksFromMs(300), [] { pc::keyboard::Down(K("Esc")); });
  int polls = 0;
  while (!pc::con::KeyPressed()) ASSERT_LT(++polls, 1000);
  EXPECT_GE(pc::Now() - start, pc::TicksFromMs(300));
  EXPECT_GE(polls, 290);
  EXPECT_EQ(pc::con::ReadKey(), 27);
}

TEST_F(ConsoleTest, CtrlBreakReadsAsCtrlCAndDoesNotStopTheProgram) {
  pc::con::CheckBreak = false;
  pc::keyboard::Down(K("LCtrl"));
  pc::keyboard::PressPause();
  pc::PassTime(pc::TicksFromMs(10));
  pc::keyboard::Up(K("LCtrl"));
  EXPECT_EQ(pc::con::ReadKey(), 3);
}

// With the machine's own video BIOS: the hardware cursor is where the console left it, and parking it
// below row 25 takes it off the screen.
using ConsoleOnVideoBiosTest = Machine;

uint16_t CrtcCursorLocation() {
  pc::Out8(0x3D4, 0x0E);
  uint16_t high = pc::In8(0x3D5);
  pc::Out8(0x3D4, 0x0F);
  return uint16_t(high << 8 | pc::In8(0x3D5));
}

TEST_F(ConsoleOnVideoBiosTest, HardwareCursorFollowsAndParksOffScreen) {
  pc::con::Init();
  pc::con::Window(1, 1, 80, pc::con::kMaxRows);
  pc::con::GotoXY(3, 2);
  pc::con::Write("ab");
  EXPECT_EQ(CrtcCursorLocation(), 1 * 80 + 4);
  pc::con::GotoXY(80, 200);
  EXPECT_EQ(CrtcCursorLocation(), 199 * 80 + 79);
  EXPECT_GE(CrtcCursorLocation(), 25 * 80);
  EXPECT_EQ(pc::con::WhereX(), 80);
  EXPECT_EQ(pc::con::WhereY(), 200);
}

}  // namespace
}  // namespace pc_input_test
