// The playing screen and the game loop, drawn into the machine's video memory.
#include <fstream>
#include <vector>

#include "program/bank/bank.h"
#include "rules_fixture.h"
#include "screen_fixture.h"
#include "support/fatal.h"
#include "support/files.h"

namespace gametest {
namespace {

// A 320x200 GIF the decoder can read: every pixel a literal code of 9 bits, with a clear code often
// enough that the code size never grows.
std::vector<uint8_t> MakeGif(const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> out;
  auto append = [&out](const auto& bytes) {
    for (uint8_t b : bytes) out.push_back(b);
  };
  const uint8_t screen[] = {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xC8, 0x00, 0xF7, 0, 0};
  const uint8_t descriptor[] = {0x2C, 0, 0, 0, 0, 0x40, 0x01, 0xC8, 0x00, 0x00, 8};
  append(screen);
  append(rgb);
  append(descriptor);
  std::vector<uint8_t> data;
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](uint32_t code) {
    bits |= code << count;
    count += 9;
    while (count >= 8) {
      data.push_back(uint8_t(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (i % 250 == 0) put(256);
    put(pixels[i]);
  }
  put(257);
  if (count > 0) data.push_back(uint8_t(bits));
  for (size_t i = 0; i < data.size(); i += 255) {
    size_t n = std::min<size_t>(255, data.size() - i);
    out.push_back(uint8_t(n));
    out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + n));
  }
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

uint8_t BackdropPixel(int x, int y) { return uint8_t(128 + (x / 4 + y / 4) % 128); }

class Board : public Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    SetGraphicsMode();
    MakeLabels();
    WorkPalette = GamePalette;
    block_ = pc::rt::GetMem(64016);
    ASSERT_FALSE(block_.IsNull());
    BackgroundPage = uint16_t(block_.Linear() / 16 + 1);
    ResetRules();
    FullRows.fill(0);
  }
  // Pictures on: the first two game pictures are GIFs in a file standing in for the data bank; the
  // second is the first turned upside down.
  void UseBackdropPictures() {
    std::vector<uint8_t> pixels(320 * 200), flipped(320 * 200), rgb(768);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        pixels[size_t(y * 320 + x)] = BackdropPixel(x, y);
        flipped[size_t((199 - y) * 320 + x)] = BackdropPixel(x, y);
      }
    for (int i = 0; i < 256; ++i) {
      rgb[size_t(i * 3)] = uint8_t(i < 128 ? 252 : i);
      rgb[size_t(i * 3 + 1)] = uint8_t(255 - i);
      rgb[size_t(i * 3 + 2)] = 100;
    }
    std::vector<uint8_t> bank = MakeGif(pixels, rgb), second = MakeGif(flipped, rgb);
    IssueTable.GamePictureOffset[0] = 0;
    IssueTable.GamePictureSize[0] = uint32_t(bank.size());
    IssueTable.GamePictureOffset[1] = uint32_t(bank.size());
    IssueTable.GamePictureSize[1] = uint32_t(second.size());
    bank.insert(bank.end(), second.begin(), second.end());
    path_ = (scratch_ / "backdrops.bin").string();
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bank.data()), long(bank.size()));
    ASSERT_TRUE(pc::rt::Reset(ProgramFile, path_, pc::rt::FileMode::kReadOnly));
    BankBase = 0;
    IssueTable.BankSize = uint32_t(bank.size());
    SwitchNoGif = false;
  }
  void TearDown() override {
    IssueTable.GamePictureOffset.fill(0);
    IssueTable.GamePictureSize.fill(0);
    if (ProgramFile.IsOpen()) pc::rt::Close(ProgramFile);
    Screens::TearDown();
  }
  static uint8_t Screen(int x, int y) { return pc::Ptr(kScreenSegment, 0)[y * 320 + x]; }
  static bool CellShows(int row, int column, const std::function<uint8_t(int, int)>& expected) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        int px = kWellX + 8 * column + x, py = kWellY + 8 * row + y;
        if (Screen(px, py) != expected(px, py)) return false;
      }
    return true;
  }
  static uint8_t TilePixel(uint8_t tile, int x, int y) {
    return uint8_t(BevelPattern[(y - kWellY) % 8][(x - kWellX) % 8] + 16 * (tile - 1));
  }
  pc::FarPtr block_;
  testsupport::TempFolder scratch_{"zeb-game-board"};
  std::string path_;
};

TEST_F(Board, TheBackdropPictureLendsItsUpperColoursAndComesBackUnderRemovedBlocks) {
  UseBackdropPictures();
  LoadBackground(BackgroundPage, 1);
  for (int i = 0; i < 384; ++i) ASSERT_EQ(WorkPalette[i], GamePalette[i]) << "entry " << i / 3;
  EXPECT_EQ(WorkPalette[200 * 3], 200 >> 2) << "the picture's own colours above 127";
  EXPECT_EQ(WorkPalette[200 * 3 + 1], 55 >> 2);
  EXPECT_EQ(pc::Ptr(BackgroundPage, 0)[77 * 320 + 5], BackdropPixel(5, 77));

  ResetShown();
  DrawFrame(true);
  CopyPage(WorkPage(), kScreenSegment);
  EXPECT_TRUE(CellShows(19, 0, BackdropPixel));
  EXPECT_EQ(Screen(111, 19), kFrameColour);
  EXPECT_EQ(Screen(110, 19), BackdropPixel(110, 19));

  for (int c = 0; c < kWellColumns; ++c) WellAt(19, c) = 3;
  WellAt(18, 5) = 6;
  UpdateScreen();
  EXPECT_TRUE(CellShows(19, 0, [](int x, int y) { return TilePixel(3, x, y); }));
  EXPECT_TRUE(CellShows(18, 5, [](int x, int y) { return TilePixel(6, x, y); }));
  CheckLines();
  GameTick();  // the full row goes
  UpdateScreen();
  EXPECT_TRUE(CellShows(18, 5, BackdropPixel)) << "the picture again, not black";
  EXPECT_TRUE(CellShows(19, 0, BackdropPixel));
  EXPECT_TRUE(CellShows(19, 5, [](int x, int y) { return TilePixel(6, x, y); }));
}

TEST_F(Board, ALevelChangeClearsTheFullRowsBehindAFadeAndShowsTheNextBackdrop) {
  UseBackdropPictures();
  LoadBackground(BackgroundPage, 1);
  ResetShown();
  DrawFrame(true);
  CopyPage(WorkPage(), kScreenSegment);
  for (int c = 0; c < kWellColumns; ++c) WellAt(19, c) = 2;
  WellAt(18, 0) = 5;
  Lines = 9;
  CheckLines();
  ASSERT_TRUE(LevelUpPending);
  ASSERT_EQ(BackgroundIndex, 2);
  FadeLevel = 64;
  pc::Ticks before = pc::Now();
  LevelUp();
  EXPECT_FALSE(LevelUpPending);
  EXPECT_EQ(FadeLevel, 64);
  EXPECT_GE(pc::Now() - before, pc::TicksFromMs(2 * 15 * 20)) << "faded out and in again";
  EXPECT_EQ(pc::Ptr(BackgroundPage, 0)[0], BackdropPixel(0, 199));
  EXPECT_TRUE(CellShows(19, 0, [](int x, int y) { return TilePixel(5, x, y); })) << "the row went first";
  EXPECT_TRUE(CellShows(19, 1, [](int x, int y) { return BackdropPixel(x, 199 - y); }));
  EXPECT_EQ(Screen(111, 19), kFrameColour);
  for (int i = 0; i < 384; ++i) ASSERT_EQ(WorkPalette[i], GamePalette[i]);
}

TEST_F(Board, WithPicturesOnAMissingBackdropStopsTheProgramAndWithNoGifTheGameIsPlayedOnBlack) {
  SwitchNoGif = false;
  EXPECT_EQ(testsupport::FatalOf([] { LoadBackground(BackgroundPage, 1); }), "File Read Error");

  SwitchNoGif = true;
  WorkPalette.fill(33);
  DrawSegment = kScreenSegment;
  FillBox(0, 0, 319, 199, 200);
  LoadBackground(BackgroundPage, 1);
  for (int i = 0; i < 384; ++i) ASSERT_EQ(WorkPalette[i], GamePalette[i]);
  for (int i = 384; i < 768; ++i) ASSERT_EQ(WorkPalette[i], 0);
  EXPECT_EQ(pc::Ptr(BackgroundPage, 0)[12345], 0);
  EXPECT_EQ(Screen(160, 100), 0);
}

TEST_F(Board, CountersAndPreviewAtTheirPlacesAndAScoreAbove99999StaysThere) {
  LoadBackground(BackgroundPage, 1);
  ResetShown();
  DrawFrame(true);
  CopyPage(WorkPage(), kScreenSegment);
  Score = 123456;
  Lines = 27;
  Level = 3;
  NextPieceCode = PieceCodeOfType(2);
  PreviewChanged = true;
  UpdateScreen();
  EXPECT_EQ(Score, 99999);
  auto shades = PageShades(kScreenSegment, 112);
  EXPECT_EQ(ReadShaded(shades, kDigitsX, kScoreY, 5, 7), "99999");
  EXPECT_EQ(ReadShaded(shades, kLabelX, kScoreY, 5, 7), "Score");
  EXPECT_EQ(ReadShaded(shades, kDigitsX, kLevelY, 1, 7), "3");
  EXPECT_EQ(ReadShaded(shades, kDigitsX, kLinesY, 2, 7), "27");
  EXPECT_FALSE(PreviewChanged);
  // The bar, four cells wide and one high, centred in the 40x40 box.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(Screen(247 + 8 * c, 55), BevelPattern[0][0] + 0) << c;
  EXPECT_EQ(Screen(246, 55), 0);
  EXPECT_EQ(Screen(279, 55), 0);
  EXPECT_EQ(Screen(247, 54), 0);
  EXPECT_EQ(Screen(247, 63), 0);
  EXPECT_EQ(Screen(247, 62), BevelPattern[7][0]);

  Score = 100;
  UpdateScreen();
  EXPECT_EQ(ReadShaded(shades, kDigitsX, kScoreY, 5, 7), "100  ") << "the old digits are cleared";
}

// How long each screen update takes, in virtual milliseconds: from none at all to several ticks.
int Updates = 0;
uint16_t LongestBatch = 0;
bool Counting = false;
uint32_t TimerTicks = 0;
pc::IntHandler ChainedTimer;

void SlowUpdate() {
  Counting = true;
  ++Updates;
  if (!KeyHeld[HeldEsc]) {
    pc::PassTime(pc::TicksFromMs(uint64_t(Updates * 37 % 131)));
    if (Updates == 400) KeyHeld[HeldEsc] = true;
  }
  UpdateScreen();
  if (TickCount > LongestBatch) LongestBatch = TickCount;
}

TEST_F(Board, TheLoopRunsOneGameTickPerTimerTickHoweverLongDrawingTakes) {
  Updates = 0;
  LongestBatch = 0;
  TimerTicks = 0;
  FadeLevel = 64;
  ChainedTimer = pc::GetVector(0x08);
  pc::SetVector(0x08, [](pc::Regs& r) {
    if (Counting) ++TimerTicks;
    ChainedTimer(r);
  });
  GameScreenUpdate = SlowUpdate;
  PlayGame();
  Counting = false;
  EXPECT_GE(Updates, 400);
  EXPECT_GE(LongestBatch, 6) << "some updates outlasted several ticks";
  EXPECT_GT(TimerTicks, 1000u);
  EXPECT_EQ(TicksPlayed, TimerTicks);
  EXPECT_FALSE(GameOver) << "left with Esc";
}

}  // namespace
}  // namespace gametest
