#include <utility>

#include "input_fixture.h"
#include "pc/firmware/bios/bios.h"

namespace pc_input_test {
namespace {

using pc::keyboard::Key;

// A program's own INT 09h handler: reads the data port, then passes the key on to the BIOS.
class KeyboardTest : public Machine {
 protected:
  void SetUp() override {
    Machine::SetUp();
    bios_handler = pc::GetVector(0x09);
    pc::SetVector(0x09, [this](pc::Regs& r) {
      bytes.push_back(pc::In8(0x60));
      times.push_back(pc::Now());
      bios_handler(r);
    });
  }
  pc::IntHandler bios_handler;
  std::vector<uint8_t> bytes;
  std::vector<pc::Ticks> times;
};

struct SequenceCase {
  const char* key;
  std::vector<uint8_t> bytes;  // for a press and a release
};

TEST_F(KeyboardTest, PressAndReleaseSendSetOneCodes) {
  const SequenceCase cases[] = {
      {"a", {0x1E, 0x9E}},
      {"Z", {0x2C, 0xAC}},
      {"F12", {0x58, 0xD8}},
      {"KP5", {0x4C, 0xCC}},
      {"Up", {0xE0, 0x48, 0xE0, 0xC8}},
      {"Del", {0xE0, 0x53, 0xE0, 0xD3}},
      {"PgDn", {0xE0, 0x51, 0xE0, 0xD1}},
      {"RCtrl", {0xE0, 0x1D, 0xE0, 0x9D}},
      {"RAlt", {0xE0, 0x38, 0xE0, 0xB8}},
      {"KPEnter", {0xE0, 0x1C, 0xE0, 0x9C}},
      {"KP/", {0xE0, 0x35, 0xE0, 0xB5}},
      {"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
  };
  for (const SequenceCase& c : cases) {
    bytes.clear();
    Tap(c.key);
    EXPECT_EQ(bytes, c.bytes) << c.key;
  }
}

TEST_F(KeyboardTest, BytesFollowEachOtherAboutAMillisecondApart) {
  pc::keyboard::PressPause();
  pc::PassTime(pc::TicksFromMs(20));
  ASSERT_EQ(bytes.size(), 6u);
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GE(times[i] - times[i - 1], pc::TicksFromMs(1));
    EXPECT_LE(times[i] - times[i - 1], pc::TicksFromMs(2));
  }
}

TEST_F(KeyboardTest, DataStaysInThePortUntilTheNextByte) {
  pc::Cli();
  pc::keyboard::Down(K("Up"));
  EXPECT_EQ(pc::In8(0x64) & 1, 1);
  EXPECT_EQ(pc::In8(0x60), 0xE0);
  EXPECT_EQ(pc::In8(0x64) & 1, 0);
  EXPECT_EQ(pc::In8(0x60), 0xE0);  // read again: still there
  pc::PassTime(pc::TicksFromMs(2));
  EXPECT_EQ(pc::In8(0x64) & 1, 1);
  EXPECT_EQ(pc::In8(0x60), 0x48);
  pc::Sti();
}

TEST_F(KeyboardTest, HeldKeyRepeatsAfterHalfASecondAtElevenASecond) {
  pc::Ticks start = pc::Now();
  pc::keyboard::Down(K("Left"));
  pc::PassTime(pc::TicksFromMs(1000));
  pc::keyboard::Up(K("Left"));
  pc::PassTime(pc::TicksFromMs(10));
  // Make codes at 0 and at 500 ms + n * 91.7 ms for n = 0..5, then the break code.
  std::vector<uint8_t> expected;
  for (int i = 0; i < 7; ++i) expected.insert(expected.end(), {0xE0, 0x4B});
  expected.insert(expected.end(), {0xE0, 0xCB});
  EXPECT_EQ(bytes, expected);
  ASSERT_GE(times.size(), 6u);
  EXPECT_NEAR(double(times[2] - start), double(pc::TicksFromMs(500)), double(pc::TicksFromMs(1)));
  EXPECT_NEAR(double(times[4] - times[2]), pc::kPitHz / 10.9, double(pc::TicksFromMs(1)));
  // A held key keeps the BIOS buffer fed too.
  EXPECT_EQ(DrainKeys().size(), 7u);
}

TEST_F(KeyboardTest, OnlyTheLastPressedKeyRepeats) {
  pc::keyboard::Down(K("a"));
  pc::PassTime(pc::TicksFromMs(100));
  pc::keyboard::Down(K("b"));
  pc::PassTime(pc::TicksFromMs(700));
  pc::keyboard::Up(K("b"));
  pc::PassTime(pc::TicksFromMs(700));  // a is still down but does not start repeating again
  pc::keyboard::Up(K("a"));
  pc::PassTime(pc::TicksFromMs(10));
  // b repeats at 500, 592, 684 ms after its press.
  std::vector<uint8_t> expected = {0x1E, 0x30, 0x30, 0x30, 0x30, 0xB0, 0x9E};
  EXPECT_EQ(bytes, expected);
}

TEST_F(KeyboardTest, PauseDoesNotRepeatAndPressingADownKeyAgainDoesNothing) {
  pc::keyboard::Down(pc::keyboard::kPauseKey);
  pc::PassTime(pc::TicksFromMs(2000));
  EXPECT_EQ(bytes.size(), 6u);
  bytes.clear();
  pc::keyboard::Down(K("x"));
  pc::keyboard::Down(K("x"));
  pc::PassTime(pc::TicksFromMs(100));
  EXPECT_EQ(bytes, std::vector<uint8_t>{0x2D});
  pc::keyboard::ReleaseAll();
  pc::PassTime(pc::TicksFromMs(10));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x2D, 0xAD}));
}

TEST_F(KeyboardTest, ChainedHandlerLetsTheBiosSeeEveryByte) {
  Tap("Up");
  Tap("q");
  Tap("Pause");
  Tap("KPEnter");
  EXPECT_EQ(bytes.size(), 4u + 2u + 6u + 4u);
  EXPECT_EQ(DrainKeys(), (std::vector<uint16_t>{0x48E0, 0x1071, 0xE00D}));
}

TEST(KeyNames, NamesAndUsLayout) {
  using pc::keyboard::KeyByName;
  EXPECT_EQ(KeyByName("Enter"), (Key{0x1C, false}));
  EXPECT_EQ(KeyByName("esc"), (Key{0x01, false}));
  EXPECT_EQ(KeyByName("A"), KeyByName("a"));
  EXPECT_EQ(KeyByName("7"), (Key{0x08, false}));
  EXPECT_EQ(KeyByName("Home"), (Key{0x47, true}));
  EXPECT_EQ(KeyByName("KP5"), (Key{0x4C, false}));
  EXPECT_EQ(KeyByName("LShift"), (Key{0x2A, false}));
  EXPECT_EQ(KeyByName("RShift"), (Key{0x36, false}));
  EXPECT_EQ(KeyByName("CapsLock"), (Key{0x3A, false}));
  EXPECT_EQ(KeyByName("F10"), (Key{0x44, false}));
  EXPECT_EQ(KeyByName("/"), (Key{0x35, false}));
  EXPECT_FALSE(KeyByName("Hyper").has_value());
  EXPECT_FALSE(KeyByName("").has_value());

  // Every printable ASCII character has a stroke, and strokes differ only by Shift between pairs.
  for (int c = 32; c < 127; ++c) EXPECT_TRUE(pc::keyboard::StrokeForChar(uint8_t(c)).has_value()) << c;
  auto at = pc::keyboard::StrokeForChar('@');
  ASSERT_TRUE(at);
  EXPECT_EQ(at->key, (Key{0x03, false}));
  EXPECT_TRUE(at->shift);
  auto quote = pc::keyboard::StrokeForChar('\'');
  ASSERT_TRUE(quote);
  EXPECT_EQ(quote->key, (Key{0x28, false}));
  EXPECT_FALSE(quote->shift);
  EXPECT_FALSE(pc::keyboard::StrokeForChar(0x84).has_value());
}

}  // namespace
}  // namespace pc_input_test
