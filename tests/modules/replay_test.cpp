// The replay stepped tick by tick: notes, the song position and the effects, seen in the mixer voices.
#include "mod_fixture.h"

namespace {

using modtest::ModTest;
using modtest::ModWriter;
using modtest::Note;

// One looping sample and one plain one.
ModWriter TwoSamples() {
  ModWriter mod;
  modtest::SampleSpec looped = modtest::RampSample(4000, 48);
  looped.loop_start_words = 500, looped.loop_length_words = 1000;
  mod.samples[1] = looped;
  mod.samples[2] = modtest::RampSample(3000, 32);
  return mod;
}

TEST_F(ModTest, ANoteStartsItsVoiceAtItsRateScaledVolumeAndLoop) {
  ModWriter mod = TwoSamples();
  mod.At(0, 0, 0) = Note{428, 1};
  mod.At(0, 0, 2) = Note{214, 2};
  MusicVolume = 12;
  LoadAndStart(mod);
  Ticks(1);
  const Voice* v0 = ChannelVoice(0);
  const Voice* v2 = ChannelVoice(2);
  ASSERT_NE(v0, nullptr);
  ASSERT_NE(v2, nullptr);
  EXPECT_EQ(ChannelVoice(1), nullptr);
  EXPECT_EQ(v0->rate, 35468946u / 4280);
  EXPECT_EQ(v0->volume, 48 * 12 >> 6);
  EXPECT_TRUE(v0->looping);
  EXPECT_EQ(v0->loop_start, 1000u);
  EXPECT_EQ(v0->loop_end, 3000u);
  EXPECT_EQ(v0->position, 2) << "the first word is the loop word the tracker skips";
  EXPECT_FALSE(v2->looping);
  EXPECT_EQ(v2->loop_end, 3000u);
  EXPECT_EQ(v2->rate, 35468946u / 2140);
  EXPECT_EQ(ChannelLevels[1], 0x80);
  EXPECT_EQ(ChannelLevels[5], 0x80);
}

TEST_F(ModTest, SpeedSixReadsARowEverySixTicksAndTheSongRepeats) {
  ModWriter mod;
  mod.song_length = 2;
  mod.orders[0] = 1;
  mod.orders[1] = 0;
  LoadAndStart(mod);
  Ticks(1);
  EXPECT_EQ(ModRow, 0);
  Ticks(5);
  EXPECT_EQ(ModRow, 0);
  Ticks(1);
  EXPECT_EQ(ModRow, 1);
  Ticks(6 * 63);
  EXPECT_EQ(ModRow, 0);
  EXPECT_EQ(ModOrderPosition, 1);
  Ticks(6 * 64);
  EXPECT_EQ(ModOrderPosition, 0) << "past the last order the song starts again";
  EXPECT_EQ(ModRow, 0);
}

TEST_F(ModTest, BreakInTheLastOrderGoesOnAtOrderZeroRowFifteen) {
  ModWriter mod;
  mod.song_length = 2;
  mod.orders[1] = 1;
  mod.At(1, 0, 3) = Note{0, 0, 0xD, 0x15};
  LoadAndStart(mod);
  Ticks(6 * 64 + 1);  // all of order 0, then the row with the break
  EXPECT_EQ(ModOrderPosition, 1);
  Ticks(6);
  EXPECT_EQ(ModOrderPosition, 0);
  EXPECT_EQ(ModRow, 15);
}

TEST_F(ModTest, BreakToARowThePatternLacksGoesOnAtTheTopOfThePatternAfterTheNext) {
  ModWriter mod;
  mod.song_length = 3;
  mod.orders[1] = 1;
  mod.orders[2] = 2;
  mod.At(0, 2, 1) = Note{0, 0, 0xD, 0x64};  // row 64
  LoadAndStart(mod);
  Ticks(6 * 3 + 1);
  EXPECT_EQ(ModOrderPosition, 2);
  EXPECT_EQ(ModRow, 0);
}

TEST_F(ModTest, PositionJumpWithinTheSongIsTakenAndBeyondItIgnored) {
  for (int target : {1, 2, 5}) {
    ModWriter mod;
    mod.song_length = 2;
    mod.orders[1] = 1;
    mod.At(0, 3, 0) = Note{0, 0, 0xB, target};
    LoadAndStart(mod);
    Ticks(6 * 4 + 1);
    int expected_order = target < 2 ? target : 0;
    int expected_row = target < 2 ? 0 : 4;
    EXPECT_EQ(ModOrderPosition, expected_order) << target;
    EXPECT_EQ(ModRow, expected_row) << target;
    UnloadModule();
  }
}

TEST_F(ModTest, SpeedAndTempoSettings) {
  struct Case {
    int parameter, speed, interval_ms;
  };
  for (Case c : {Case{0x20, 32, 20}, Case{0x21, 6, 76}, Case{0x7D, 6, 20}, Case{0x96, 6, 17}, Case{0x01, 1, 20}}) {
    ModWriter mod;
    mod.At(0, 0, 1) = Note{0, 0, 0xF, c.parameter};
    LoadAndStart(mod);
    Ticks(1);
    EXPECT_EQ(ModSpeed, c.speed) << c.parameter;
    EXPECT_EQ(ModTickIntervalMs, c.interval_ms) << c.parameter;
    UnloadModule();
  }
}

TEST_F(ModTest, SpeedZeroFreezesTheSongButNotTheVoices) {
  ModWriter mod = TwoSamples();
  mod.At(0, 0, 0) = Note{428, 1, 0xF, 0};
  LoadAndStart(mod);
  Ticks(50);
  EXPECT_EQ(ModRow, 0);
  EXPECT_NE(ChannelVoice(0), nullptr);
}

TEST_F(ModTest, NoteDelayStartsOnTickYPlusOneAndBeyondTheRowNever) {
  for (int y : {3, 7}) {
    ModWriter mod = TwoSamples();
    mod.At(0, 0, 0) = Note{428, 1, 0xE, 0xD0 + y};
    LoadAndStart(mod);
    int started_on = 0;
    for (int tick = 1; tick <= 6; ++tick) {
      Ticks(1);
      if (!started_on && ChannelVoice(0)) started_on = tick;
    }
    EXPECT_EQ(started_on, y == 3 ? 4 : 0) << y;
    if (y == 3) {
      EXPECT_EQ(ChannelVoice(0)->loop_end, 2999u) << "a delayed note loops to one byte short";
    }
    UnloadModule();
  }
}

TEST_F(ModTest, NoteCutSilencesOnTickYPlusOne) {
  ModWriter mod = TwoSamples();
  mod.At(0, 0, 0) = Note{428, 1, 0xE, 0xC2};
  LoadAndStart(mod);
  Ticks(2);
  EXPECT_EQ(ChannelVoice(0)->volume, 48 * 16 >> 6);
  Ticks(1);
  EXPECT_EQ(ChannelVoice(0)->volume, 0);
}

TEST_F(ModTest, SampleOffsetWithANoteStartsThereAndWithoutOneMovesThePlayingVoice) {
  ModWriter mod = TwoSamples();
  mod.At(0, 0, 0) = Note{428, 1, 0x9, 0x02};
  mod.At(0, 1, 0) = Note{0, 0, 0x9, 0x05};
  mod.At(0, 2, 0) = Note{428, 2, 0x9, 0x40};  // past the sample's end: it ends at once
  LoadAndStart(mod);
  Ticks(1);
  EXPECT_EQ(ChannelVoice(0)->position, 512);
  Voices[0].position = 700;
  Ticks(6);
  EXPECT_EQ(ChannelVoice(0)->position, 1280) << "the voice jumps, it is not restarted";
  EXPECT_EQ(ChannelVoice(0)->sample, ModSampleHandles[1]);
  Ticks(6);
  EXPECT_EQ(ChannelVoice(0)->position, 3000);
}

TEST_F(ModTest, SetVolumeWithAndWithoutANote) {
  ModWriter mod = TwoSamples();
  mod.At(0, 0, 0) = Note{428, 1, 0xC, 20};
  mod.At(0, 1, 0) = Note{0, 0, 0xC, 80};
  LoadAndStart(mod);
  Ticks(1);
  EXPECT_EQ(ChannelVoice(0)->volume, 20 * 16 >> 6);
  Ticks(6);
  EXPECT_EQ(ChannelVoice(0)->volume, 64 * 16 >> 6);
  EXPECT_EQ(ModChannels[0].volume, 64);
}

TEST_F(ModTest, ArpeggioCyclesTheThreeNotesAndTheNextNoteStopsIt) {
  ModWriter mod = TwoSamples();
  mod.At(0, 0, 0) = Note{428, 1, 0x0, 0x47};  // C-2, E-2, G-2
  mod.At(0, 1, 0) = Note{0, 0, 0x0, 0x0C};    // an arpeggio up to 12 past note 48 stays on 48
  mod.At(0, 2, 0) = Note{214, 1, 0xC, 40};    // a new note with a volume: no arpeggio left running
  LoadAndStart(mod);
  std::vector<uint32_t> rates;
  for (int t = 0; t < 6; ++t) {
    Ticks(1);
    rates.push_back(ChannelVoice(0)->rate);
  }
  uint32_t c2 = RateOf(428), e2 = RateOf(339), g2 = RateOf(285);
  EXPECT_EQ(rates, (std::vector<uint32_t>{c2, e2, g2, c2, e2, g2}));
  ModChannels[0].note = 40;
  Ticks(3);
  EXPECT_EQ(ChannelVoice(0)->rate, RateOf(56)) << "note 52 stays on note 48";
  Ticks(3);
  for (int t = 0; t < 6; ++t) {
    Ticks(1);
    EXPECT_EQ(ChannelVoice(0)->rate, RateOf(214)) << t;
  }
}

TEST_F(ModTest, PortamentoUpStopsAtTwentyAndActsFromTheSecondTick) {
  ModWriter mod = TwoSamples();
  mod.At(0, 0, 0) = Note{113, 1, 0x1, 0x30};
  mod.At(0, 1, 0) = Note{0, 0, 0x1, 0x30};
  LoadAndStart(mod);
  Ticks(1);
  EXPECT_EQ(ModChannels[0].period, 113);
  Ticks(1);
  EXPECT_EQ(ModChannels[0].period, 113 - 48);
  Ticks(10);
  EXPECT_EQ(ModChannels[0].period, 20);
  EXPECT_EQ(ChannelVoice(0)->rate, 35468946u / 200) << "the true rate of period 20";
}

TEST_F(ModTest, TonePortamentoSlidesToItsTargetWithoutPassingIt) {
  ModWriter mod = TwoSamples();
  mod.At(0, 0, 0) = Note{428, 1};
  mod.At(0, 1, 0) = Note{404, 0, 0x3, 0x03};
  mod.At(0, 2, 0) = Note{0, 0, 0x3, 0x00};  // keeps its speed
  LoadAndStart(mod);
  Ticks(6);
  const Voice* first = ChannelVoice(0);
  Ticks(1);
  EXPECT_EQ(ChannelVoice(0), first);
  EXPECT_EQ(ModChannels[0].period, 428) << "no slide on the row's first tick";
  Ticks(5);
  EXPECT_EQ(ModChannels[0].period, 428 - 15);
  Ticks(6);
  EXPECT_EQ(ModChannels[0].period, 404);
  EXPECT_EQ(ChannelVoice(0)->rate, RateOf(404));
  EXPECT_EQ(ChannelVoice(0)->position, 2) << "the note was never struck again";
}

TEST_F(ModTest, VibratoShapesAndWhetherANewNoteResetsItsPosition) {
  for (int waveform : {3, 4}) {
    ModWriter mod = TwoSamples();
    mod.At(0, 0, 0) = Note{428, 1, 0xE, 0x40 + waveform};
    mod.At(0, 1, 0) = Note{0, 0, 0x4, 0x48};    // speed 4, depth 8
    mod.At(0, 2, 0) = Note{428, 1, 0x4, 0x00};  // a new note, the remembered vibrato
    LoadAndStart(mod);
    Ticks(6);
    std::vector<uint32_t> rates;
    for (int t = 0; t < 6; ++t) {
      Ticks(1);
      rates.push_back(ChannelVoice(0)->rate);
    }
    // Sine positions 0, 4, 8, ...: the period moves by value x 8 / 64.
    const int sine[] = {0, 24, 45, 59, 64, 59};
    for (int t = 0; t < 6; ++t) EXPECT_EQ(rates[size_t(t)], RateOf(428 + sine[t] * 8 / 64)) << t;
    EXPECT_EQ(ModChannels[0].vibrato_position, 24);
    Ticks(1);
    int position_used = waveform == 3 ? 0 : 24;
    int value = VibratoTable[0][size_t(position_used)];
    EXPECT_EQ(ChannelVoice(0)->rate, RateOf(428 + value * 8 / 64)) << waveform;
    EXPECT_EQ(ModChannels[0].vibrato_position, position_used + 4) << waveform;
    UnloadModule();
  }
}

TEST_F(ModTest, VolumeSlidesUpAndDownWithinTheRange) {
  ModWriter mod = TwoSamples();
  mod.At(0, 0, 0) = Note{428, 1, 0xA, 0x04};  // down 4 a tick from tick 2
  mod.At(0, 1, 0) = Note{0, 0, 0xA, 0xF0};    // up 15 a tick
  LoadAndStart(mod);
  Ticks(6);
  EXPECT_EQ(ModChannels[0].volume, 48 - 5 * 4);
  Ticks(6);
  EXPECT_EQ(ModChannels[0].volume, 64);
  EXPECT_EQ(ChannelVoice(0)->volume, 16);
}

TEST_F(ModTest, MusicVolumeReachesThePlayingChannels) {
  ModWriter mod = TwoSamples();
  mod.At(0, 0, 0) = Note{428, 1, 0xC, 64};
  LoadAndStart(mod);
  Ticks(1);
  EXPECT_EQ(ChannelVoice(0)->volume, 16);
  MusicVolume = 4;
  UpdateChannelVolume(0);
  EXPECT_EQ(ChannelVoice(0)->volume, 4);
  StopModule();
  EXPECT_EQ(ChannelVoice(0), nullptr);
  EXPECT_FALSE(ModPlaying);
}

}  // namespace
