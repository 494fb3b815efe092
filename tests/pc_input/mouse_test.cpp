#include "input_fixture.h"
#include "pc/firmware/mouse/mouse.h"
#include "support/booted_machine.h"

namespace pc_input_test {
namespace {

using pc::mouse::Button;

pc::Regs Int33(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  pc::Int(0x33, r);
  return r;
}

// A program's event handler, installed the way the program does it.
class MouseTest : public Machine {
 protected:
  void InstallHandler(uint16_t mask) {
    pc::FarPtr entry = pc::MakeFarEntry([this](pc::Regs& r) { events.push_back(r); });
    pc::Regs r;
    r.ax = 0x0C;
    r.cx = mask;
    r.dx = entry.off;
    r.es = entry.seg;
    pc::Int(0x33, r);
  }
  std::vector<pc::Regs> events;
};

TEST_F(MouseTest, ResetReportsTwoButtonsAndCentresAHiddenCursor) {
  pc::Regs r = Int33(0x00);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 2);
  r = Int33(0x03);
  EXPECT_EQ(r.cx, 320);
  EXPECT_EQ(r.dx, 96);  // 100, as a text cell
  EXPECT_FALSE(pc::mouse::Cursor().visible);
  // The interrupt line and the cascade are open.
  EXPECT_EQ(pc::In8(0xA1) & 0x10, 0);
  EXPECT_EQ(pc::In8(0x21) & 0x04, 0);
}

TEST_F(MouseTest, VisibilityCounter) {
  Int33(0x00);
  Int33(0x01);
  EXPECT_TRUE(pc::mouse::Cursor().visible);
  Int33(0x01);  // never above shown
  Int33(0x02);
  EXPECT_FALSE(pc::mouse::Cursor().visible);
  Int33(0x02);
  Int33(0x01);
  EXPECT_FALSE(pc::mouse::Cursor().visible);  // two hides need two shows
  Int33(0x01);
  EXPECT_TRUE(pc::mouse::Cursor().visible);
}

TEST_F(MouseTest, MickeysMoveTheCursorAtTheDefaultRatioAndClamp) {
  Int33(0x00);
  Int33(0x04, 0, 100, 40);
  pc::mouse::Move(16, 32);  // 16 pixels across, 16 down
  pc::Regs r = Int33(0x03);
  EXPECT_EQ(r.cx, 112);
  EXPECT_EQ(r.dx, 56);
  for (int i = 0; i < 8; ++i) pc::mouse::Move(1, 1);  // slow motion adds up: 8 across, 4 down
  r = Int33(0x03);
  EXPECT_EQ(r.cx, 120);
  EXPECT_EQ(r.dx, 56);  // 60 is still in the cell at 56
  pc::Poke8(pc::kBiosDataSeg, 0x49, 0x13);
  EXPECT_EQ(Int33(0x03).dx, 60);
  pc::mouse::Move(10000, 10000);
  r = Int33(0x03);
  EXPECT_EQ(r.cx, 638);
  EXPECT_EQ(r.dx, 199);
  pc::mouse::Move(-20000, -20000);
  r = Int33(0x03);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 0);
  r = Int33(0x0B);
  EXPECT_EQ(int16_t(r.cx), 16 + 8 + 10000 - 20000);
}

TEST_F(MouseTest, EventHandlerGetsTheEventsItAskedFor) {
  Int33(0x00);
  InstallHandler(0x7F);
  pc::mouse::Move(8, 16);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].ax, 0x01);
  EXPECT_EQ(events[0].bx, 0);
  EXPECT_EQ(events[0].cx, 328);
  EXPECT_EQ(events[0].dx, 104);
  EXPECT_EQ(events[0].si, 8);
  EXPECT_EQ(events[0].di, 16);
  pc::mouse::Move(0, -4);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].di, 12);  // the running count, so a handler can take the difference

  pc::mouse::Press(Button::kLeft);
  pc::mouse::Press(Button::kRight);
  pc::mouse::Release(Button::kLeft);
  pc::mouse::Release(Button::kRight);
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[2].ax, 0x02);
  EXPECT_EQ(events[2].bx, 1);
  EXPECT_EQ(events[3].ax, 0x08);
  EXPECT_EQ(events[3].bx, 3);
  EXPECT_EQ(events[4].ax, 0x04);
  EXPECT_EQ(events[5].ax, 0x10);
  EXPECT_EQ(events[5].bx, 0);
  EXPECT_EQ(pc::pic::InService(), 0);

  events.clear();
  InstallHandler(0x02);  // left presses only
  pc::mouse::Move(40, 40);
  pc::mouse::Press(Button::kLeft);
  pc::mouse::Release(Button::kLeft);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].ax, 0x02);
}

TEST_F(MouseTest, EventsWaitForTheInterruptToBeDelivered) {
  Int33(0x00);
  InstallHandler(0x7F);
  pc::Cli();
  pc::mouse::Move(8, 0);
  pc::mouse::Press(Button::kLeft);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(Int33(0x03).bx, 0);
  pc::Sti();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(Int33(0x03).bx, 1);
}

TEST_F(MouseTest, PressInformationAndClickingATextCell) {
  Int33(0x00);
  pc::mouse::MoveTo(8 * 9 + 3, 8 * 4 + 5);  // column 10, row 5
  pc::mouse::Press(Button::kLeft);
  pc::mouse::Release(Button::kLeft);
  pc::mouse::Press(Button::kLeft);
  pc::Regs r = Int33(0x05, 0);
  EXPECT_EQ(r.ax, 1);
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(r.cx / 8 + 1, 10);
  EXPECT_EQ(r.dx / 8 + 1, 5);
  EXPECT_EQ(Int33(0x05, 0).bx, 0);  // the count restarts after each call
  EXPECT_EQ(Int33(0x05, 1).bx, 0);
  EXPECT_EQ(Int33(0x03).si, 0);  // placing the cursor is no motion of the mouse
}

TEST_F(MouseTest, SoftwareResetRemovesTheHandler) {
  Int33(0x00);
  InstallHandler(0x7F);
  pc::Regs r = Int33(0x21);
  EXPECT_EQ(r.ax, 0xFFFF);
  pc::mouse::Move(8, 8);
  EXPECT_TRUE(events.empty());
}

class NoMouseTest : public MouseTest {
 protected:
  void Boot(const pc::MachineConfig& config, const pc::BootInfo& info) override {
    pc::MachineConfig c = config;
    c.mouse = false;
    testsupport::BootMachine(c, info);
  }
};

TEST_F(NoMouseTest, ResetSaysNoneAndEverythingElseIsIgnored) {
  EXPECT_EQ(Int33(0x00).ax, 0);
  InstallHandler(0x7F);
  pc::Regs r = Int33(0x03, 0x1111, 0x2222, 0x3333);
  EXPECT_EQ(r.bx, 0x1111);
  EXPECT_EQ(r.cx, 0x2222);
  EXPECT_EQ(Int33(0x21).ax, 0x21);
  Int33(0x01);
  pc::mouse::Move(8, 8);
  pc::mouse::Press(Button::kLeft);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(pc::mouse::Cursor().visible);
}

}  // namespace
}  // namespace pc_input_test
