// The reader's tune across a restart: played on silently to where it was, and noted as the program ends.
#include <gtest/gtest.h>

#include "pc/runtime/place_note.h"
#include "support/tune_fixture.h"

namespace {

using soundtest::ChannelRecord;
using soundtest::RowRecord;

class MusicCarry : public soundtest::PlayerTest {
 protected:
  static soundtest::TuneWriter ThreeNotes() {
    soundtest::TuneWriter tune;
    tune.instruments[1] = soundtest::TestInstrument();
    tune.orders = {0};
    tune.patterns[0] = {RowRecord{0, {ChannelRecord{0, 1, 4, 1}}}, RowRecord{4, {ChannelRecord{0, 5, 4, 1}}},
                        RowRecord{8, {ChannelRecord{0, 9, 5, 1}}}};
    return tune;
  }
};

TEST_F(MusicCarry, SkippingTicksLeavesTheChipAsPlayingThemDid) {
  // Row 4's note sounds from tick 24 (speed 6), row 8's from tick 48: stop between them.
  Load(ThreeNotes());
  for (int i = 0; i < 30; ++i) TuneTick();
  uint16_t played_fnum = Fnum(0);
  bool played_on = KeyOn(0);
  ASSERT_EQ(TuneTicksPlayed, 30u);
  ASSERT_TRUE(played_on);
  ASSERT_NE(played_fnum, 0) << "row 4's note is sounding";

  Load(ThreeNotes());
  EXPECT_EQ(TuneTicksPlayed, 0u) << "a new tune counts from its start";
  SkipTuneTicks(30);
  EXPECT_EQ(TuneTicksPlayed, 30u);
  EXPECT_EQ(Fnum(0), played_fnum);
  EXPECT_EQ(KeyOn(0), played_on);
}

TEST_F(MusicCarry, TheEndingProgramNotesTheTuneAndHowFarItHadPlayed) {
  pc::rt::ClearPlaceNotes();
  Load(ThreeNotes());
  PlayingTuneEntry = 3;
  for (int i = 0; i < 17; ++i) TuneTick();
  TearDown();  // the exit procedures, as at the end of a run
  EXPECT_EQ(pc::rt::LeftMusicNote().tune, 3);
  EXPECT_EQ(pc::rt::LeftMusicNote().ticks, 17u);
  SetUp();
}

}  // namespace
