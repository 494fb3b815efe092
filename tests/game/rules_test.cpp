#include <set>

#include "program/game/rules.h"
#include "rules_fixture.h"
#include "program/shell/handlers.h"

namespace gametest {
namespace {

using Shape = std::vector<std::string>;

TEST_F(Rules, ShapesSpawnWithTheirTopRowOnWellRowZeroAtColumnFour) {
  for (uint8_t type = 1; type <= 7; ++type) {
    SCOPED_TRACE(int(type));
    ResetRules();
    PieceQueue[0] = PieceCodeOfType(type);
    PieceQueue[1] = PieceCodeOfType(1);
    QueueCount = 2;
    SpawnPiece();
    EXPECT_TRUE(PieceActive);
    EXPECT_EQ(PieceType, type);
    EXPECT_EQ(PieceRow, -1);
    EXPECT_EQ(PieceColumn, 4);
    EXPECT_EQ(NextPieceCode, PieceCodeOfType(1));
    EXPECT_TRUE(PreviewChanged);
  }
  const uint8_t colours[7] = {5, 1, 4, 3, 7, 6, 2};
  for (int t = 0; t < 7; ++t)
    for (uint8_t v : PieceShapes[t]) EXPECT_TRUE(v == 0 || v == colours[t]) << "type " << t + 1;
}

struct RotationCase {
  uint8_t type;
  uint8_t direction;
  Shape after;
};

// One rotation from the spawn orientation, away from everything.
const RotationCase kRotations[] = {
    {1, 1, {"..X.", ".XX.", "..X.", "...."}},  // the T turns its stem to the left
    {1, 0, {"..X.", "..XX", "..X.", "...."}},
    {2, 1, {"..X.", "..X.", "..X.", "..X."}},  // the bar turns about the whole 4x4
    {2, 0, {".X..", ".X..", ".X..", ".X.."}},
    {3, 1, {"....", ".XX.", ".XX.", "...."}},  // the square stays where it is
    {3, 0, {"....", ".XX.", ".XX.", "...."}},
    {4, 1, {".XX.", "..X.", "..X.", "...."}},
    {5, 1, {"..X.", "..X.", ".XX.", "...."}},
    {6, 1, {"..X.", ".XX.", ".X..", "...."}},  // S and Z: either way gives the same upright shape
    {6, 0, {"..X.", ".XX.", ".X..", "...."}},
    {7, 1, {".X..", ".XX.", "..X.", "...."}},
    {7, 0, {".X..", ".XX.", "..X.", "...."}},
};

TEST_F(Rules, RotationTable) {
  for (const RotationCase& c : kRotations) {
    SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " direction " << int(c.direction));
    Place(c.type, 5, 4);
    RotatePiece(c.direction);
    EXPECT_EQ(Cells(), c.after);
    EXPECT_EQ(PieceRotation, 1);
  }
}

TEST_F(Rules, FourTurnsComeBackAndSAndZToggleInPlace) {
  for (uint8_t type = 1; type <= 7; ++type)
    for (uint8_t direction = 0; direction <= 1; ++direction) {
      SCOPED_TRACE(::testing::Message() << "type " << int(type) << " direction " << int(direction));
      Place(type, 5, 4);
      Shape spawn = Cells();
      for (int i = 0; i < 4; ++i) RotatePiece(direction);
      EXPECT_EQ(Cells(), spawn);
      EXPECT_EQ(PieceRotation, 0);
      if (type >= 6) {
        RotatePiece(direction);
        RotatePiece(direction);
        EXPECT_EQ(Cells(), spawn) << "two turns bring the spawn orientation back";
        RotatePiece(direction);
        RotatePiece(uint8_t(1 - direction));
        EXPECT_EQ(Cells(), spawn);
      }
    }
}

TEST_F(Rules, RotationIntoAWallOrABlockIsRefusedWithoutShifting) {
  Place(2, 5, 4);
  RotatePiece(1);   // upright in matrix column 2
  PieceColumn = 9;  // against the right wall
  ASSERT_FALSE(Collides(PieceRow, PieceColumn));
  Shape upright = Cells();
  RotatePiece(1);  // would lie across columns 9..12
  EXPECT_EQ(Cells(), upright);
  EXPECT_EQ(PieceRotation, 1);
  EXPECT_EQ(PieceColumn, 9);

  Place(1, 5, 4);
  WellAt(5, 6) = 3;  // where the T's stem would turn to
  RotatePiece(1);
  EXPECT_EQ(Cells(), (Shape{"....", ".XXX", "..X.", "...."}));
  EXPECT_EQ(PieceRotation, 0);
  WellAt(5, 6) = 0;
  RotatePiece(1);
  EXPECT_EQ(PieceRotation, 1);
}

TEST_F(Rules, CollisionWithWallsFloorAndBlocksButNeverAboveTheWell) {
  Place(2, -1, 4);  // the bar on well row 0, columns 4..7
  EXPECT_FALSE(Collides(-1, 0));
  EXPECT_TRUE(Collides(-1, -1));
  EXPECT_FALSE(Collides(-1, 8));
  EXPECT_TRUE(Collides(-1, 9));
  EXPECT_FALSE(Collides(18, 4));
  EXPECT_TRUE(Collides(19, 4));  // row 20
  EXPECT_FALSE(Collides(-5, 4)) << "above the well";
  WellAt(0, 7) = 1;
  EXPECT_TRUE(Collides(-1, 4));
  EXPECT_FALSE(Collides(-2, 4));
  EXPECT_EQ(FallDelay(), 22);
  const std::pair<uint16_t, uint16_t> delays[] = {{1, 22}, {2, 20}, {3, 18}, {10, 4}, {11, 4}, {40, 4}};
  for (auto [level, delay] : delays) {
    Level = level;
    EXPECT_EQ(FallDelay(), delay) << "level " << level;
  }
}

TEST_F(Rules, DropFallsOneRowTooLowThenLandsScoringTheRowsPlusOne) {
  Place(2, -1, 4);
  KeyHeld[HeldIns] = true;
  GameTick();
  EXPECT_FALSE(KeyHeld[HeldIns]);
  EXPECT_FALSE(PieceActive);
  EXPECT_EQ(Row(19), "....####....");
  EXPECT_EQ(Row(18), "............");
  EXPECT_EQ(DropCount, 20);
  EXPECT_EQ(Score, 20) << "19 rows fallen, plus the step that found the floor, one point each at level 1";
  EXPECT_EQ(Effects, std::vector<uint8_t>{kEffectLanded});

  GameTick();  // the next piece comes
  EXPECT_TRUE(PieceActive);
  EXPECT_EQ(PieceRow, -1);
}

TEST_F(Rules, DownOnAPieceRestingOnTheStackLocksItWithOneDropRow) {
  FillFromBottom({"....####...."});
  Place(2, 17, 4);  // bar on row 18, right on the stack
  Level = 2;
  KeyHeld[HeldDown] = true;
  GameTick();
  EXPECT_FALSE(PieceActive);
  EXPECT_EQ(Row(18), "....####....");
  EXPECT_EQ(DropCount, 1);
  EXPECT_EQ(Score, 2) << "two points a row at level 2";
}

TEST_F(Rules, FallAfterFallDelayTicksAndAPieceThatJustFellTakesNoMoves) {
  Place(3, -1, 4);
  for (int i = 0; i < 21; ++i) GameTick();
  EXPECT_EQ(PieceRow, -1);
  GameTick();
  EXPECT_EQ(PieceRow, 0);
  EXPECT_EQ(DropCount, 0);

  FillFromBottom({"############", "#....#######"});
  Place(3, 16, 1);  // the square on rows 17 and 18, resting on row 19
  FallCounter = 21;
  KeyHeld[HeldLeft] = true;
  GameTick();  // falls into the stack; the controls are passed over and it lands
  EXPECT_FALSE(PieceActive);
  EXPECT_EQ(Row(17), "..##........");
  EXPECT_EQ(Row(18), "#.##.#######");
  EXPECT_TRUE(KeyHeld[HeldLeft]) << "not looked at, so not cleared";
}

TEST_F(Rules, HoldingLeftMovesOncePerMakeCode) {
  Place(3, 3, 6);
  KeyboardByte(0x4B);  // make
  GameTick();
  EXPECT_EQ(PieceColumn, 5);
  GameTick();
  GameTick();
  EXPECT_EQ(PieceColumn, 5) << "still held, but the flag was cleared";
  KeyboardByte(0x4B);  // the keyboard's repeat
  GameTick();
  EXPECT_EQ(PieceColumn, 4);
  KeyboardByte(0xCB);
  KeyboardByte(0xE0);  // the grey arrow sends the same code behind a prefix
  KeyboardByte(0x4D);
  GameTick();
  EXPECT_EQ(PieceColumn, 5);
  for (int i = 0; i < 10; ++i) {
    KeyHeld[HeldRight] = true;
    GameTick();
  }
  EXPECT_EQ(PieceColumn, 9) << "stopped by the wall";
}

struct ClearCase {
  int rows;
  int32_t points;
};

TEST_F(Rules, ScoresForOneToFourRowsAndRowsLeaveOneTickLater) {
  const ClearCase cases[] = {{1, 100}, {2, 400}, {3, 900}, {4, 1600}};
  for (const ClearCase& c : cases) {
    SCOPED_TRACE(c.rows);
    ResetRules();
    std::vector<std::string> rows = {"#.##########"};  // a row under them that stays
    rows.insert(rows.end(), size_t(c.rows), "###########.");
    FillFromBottom(rows);
    Place(2, 0, 4);
    RotatePiece(1);   // upright in matrix column 2
    PieceColumn = 9;  // over the gap in column 11
    KeyHeld[HeldIns] = true;
    GameTick();
    EXPECT_EQ(Score, c.points + 15 + 1) << "the bar's foot fell from row 3 to row 18";
    EXPECT_EQ(Lines, c.rows);
    EXPECT_EQ(LinesAtCheck, c.rows);
    EXPECT_EQ(Row(18 - c.rows + 1), "############") << "full rows stay for the rest of the tick";
    GameTick();
    EXPECT_EQ(Row(19), "#.##########") << "and are gone at the start of the next";
    EXPECT_EQ(Row(18), c.rows == 4 ? "............" : "...........#") << "the rest of the bar came down";
    EXPECT_EQ(Lines, c.rows);
  }
}

TEST_F(Rules, LevelAndBackgroundStepAtTenTwentyAndThirtyLines) {
  struct Step {
    uint16_t lines_before;
    int rows;
    uint16_t level, background;
    bool pending, over;
    std::vector<uint8_t> effects;
  };
  const Step steps[] = {
      {8, 1, 1, 1, false, false, {}},
      {9, 1, 2, 2, true, false, {kEffectLevel}},
      {8, 4, 2, 2, true, false, {kEffectLevel}},
      {19, 1, 3, 3, true, false, {kEffectLevel}},
      {29, 1, 4, 4, true, true, {kEffectWon, kEffectLevel}},
      {28, 3, 4, 4, true, true, {kEffectWon, kEffectLevel}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.lines_before << " + " << s.rows);
    ResetRules();
    Effects.clear();
    Lines = s.lines_before;
    Level = BackgroundLevel = uint16_t(s.lines_before / 10 + 1);
    BackgroundIndex = Level;
    FillFromBottom(std::vector<std::string>(size_t(s.rows), "############"));
    CheckLines();
    EXPECT_EQ(Lines, s.lines_before + s.rows);
    EXPECT_EQ(Level, s.level);
    EXPECT_EQ(BackgroundLevel, s.level);
    EXPECT_EQ(BackgroundIndex, s.background);
    EXPECT_EQ(LevelUpPending, s.pending);
    EXPECT_EQ(GameOver, s.over);
    EXPECT_EQ(Effects, s.effects);
    if (s.level == 2) {
      EXPECT_EQ(FallDelay(), 20) << "faster at once";
    }
  }
}

TEST_F(Rules, AnEmptyBottomRowUnderTheStackIsClosedUp) {
  WellAt(17, 3) = 2;
  FullRows[5] = 1;  // left over from an earlier game: removes an empty row only
  GameTick();
  EXPECT_EQ(WellAt(18, 3), 2) << "row 19 removed by the check, the stack one row down";
  GameTick();
  EXPECT_EQ(WellAt(19, 3), 2);
  GameTick();
  EXPECT_EQ(WellAt(19, 3), 2);
}

TEST_F(Rules, ABlockedSpawnEndsTheGame) {
  FillFromBottom(std::vector<std::string>(19, "#.#.#.#.#.#."));
  SpawnPiece();
  EXPECT_TRUE(GameOver);
  EXPECT_FALSE(PieceActive);
  EXPECT_EQ(Effects, std::vector<uint8_t>{kEffectBlocked});
  EXPECT_LT(PieceRow, -1) << "moved up until it fitted above the stack";
  WellBytes before = Well;
  GameTick();
  EXPECT_EQ(Well, before) << "nothing moves once the game is over";
}

TEST_F(Rules, APieceThatCannotFallEndsTheGameUnlessMovedAside) {
  // Landing still at the spawn column ends the game.
  FillFromBottom(std::vector<std::string>(19, "....##......"));
  PieceQueue[0] = PieceQueue[1] = PieceQueue[2] = PieceCodeOfType(2);
  QueueCount = 3;
  GameTick();  // spawns the bar on row 0
  ASSERT_TRUE(PieceActive);
  FallCounter = 21;
  GameTick();
  EXPECT_TRUE(GameOver);
  EXPECT_EQ(Row(0), "....####....") << "the piece is locked where it stopped";

  // Moved aside first, it is locked and play goes on; the next spawn then finds the column full.
  ResetRules();
  FillFromBottom(std::vector<std::string>(19, "...#####...."));
  PieceQueue[0] = PieceQueue[1] = PieceQueue[2] = PieceCodeOfType(2);
  QueueCount = 3;
  GameTick();
  KeyHeld[HeldLeft] = true;
  GameTick();
  ASSERT_EQ(PieceColumn, 3);
  FallCounter = 21;
  Effects.clear();
  GameTick();
  EXPECT_FALSE(GameOver);
  EXPECT_FALSE(PieceActive);
  EXPECT_EQ(Row(0), "...####.....");
  GameTick();
  EXPECT_TRUE(GameOver);
  EXPECT_EQ(Effects, (std::vector<uint8_t>{kEffectLanded, kEffectBlocked}));
}

TEST_F(Rules, TheQueueShowsTheNextPieceAndKeepsWorkingPastItsLength) {
  std::set<uint8_t> seen;
  uint16_t next = 0;
  for (int i = 0; i < 3000; ++i) {
    Well.fill(0);
    PieceActive = false;
    SpawnPiece();
    ASSERT_TRUE(PieceActive);
    if (i > 0) {
      ASSERT_EQ(PieceType, PieceTypeOfCode(next)) << "spawn " << i;
    }
    next = NextPieceCode;
    ASSERT_EQ(next & 7, 4);
    ASSERT_LT(QueueIndex + 1, kQueueLength);
    ASSERT_LE(QueueCount, kQueueLength);
    seen.insert(PieceType);
  }
  EXPECT_EQ(seen.size(), 7u);
}

TEST_F(Rules, AutomaticPlayerClearsThirtyLinesAndWins) {
  for (uint32_t seed : {1u, 77u, 4242u}) {
    SCOPED_TRACE(seed);
    pc::rt::RandSeed(seed);
    ResetRules();
    Effects.clear();
    AutoPlayer player;
    int ticks = 0;
    while (!GameOver && ticks < 200000) {
      player.Steer();
      GameTick();
      ++ticks;
    }
    ASSERT_TRUE(GameOver);
    EXPECT_GE(Lines, kLinesToWin) << "the game ended by winning, not by a full well";
    EXPECT_EQ(Level, 4);
    EXPECT_EQ(BackgroundIndex, 4);
    EXPECT_EQ(Effects.back() == kEffectLevel || Effects.back() == kEffectWon, true);
    EXPECT_EQ(std::count(Effects.begin(), Effects.end(), kEffectWon), 1);
    EXPECT_EQ(std::count(Effects.begin(), Effects.end(), kEffectLevel), 3);
    EXPECT_GT(Score, 30 * 100);
  }
}

}  // namespace
}  // namespace gametest
