// The sound system's start on a machine without a card it can drive: the message when BLASTER names one,
// silence otherwise, and the switch that keeps the card untouched.
#include <gtest/gtest.h>

#include <string>

#include "bank/bank.h"
#include "pc/clock.h"
#include "pc/console/console.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "shell/shell.h"
#include "sound/sound_system.h"
#include "options/settings.h"

namespace {

std::string ScreenText() {
  std::string text;
  for (int i = 0; i < 80 * 25; ++i) text += char(pc::Peek8(pc::kTextVideoSeg, uint16_t(2 * i)));
  return text;
}

struct Case {
  const char* blaster;
  bool no_sound_fx;
  uint32_t effects_offset;
  bool message;
};

TEST(SoundInit, MessageOnlyWhenBlasterNamesACardThatDoesNotAnswer) {
  const Case cases[] = {
      {"A220 I5 D1 T4", false, 1000, true},
      {"", false, 1000, false},
      {"A220 I5 D1 T4", true, 1000, false},
      {"A220 I5 D1 T4", false, 0, false},
  };
  bank::IssueTable saved = IssueTable;
  for (const Case& c : cases) {
    pc::MachineConfig config;
    config.blaster = c.blaster;
    pc::Boot(config, pc::BootInfo{});
    pc::con::Init();
    pc::con::ClrScr();
    IssueTable.SoundEffectTableOffset = c.effects_offset;
    SwitchNoSoundFx = c.no_sound_fx;
    pc::Ticks before = pc::Now();
    SoundInit();
    double waited_ms = double(pc::Now() - before) * 1000.0 / pc::kPitHz;
    bool shown = ScreenText().find("Error initializing sound card") != std::string::npos;
    EXPECT_EQ(shown, c.message) << c.blaster << " " << c.no_sound_fx << " " << c.effects_offset;
    EXPECT_NEAR(waited_ms, c.message ? 2000.0 : 0.0, 5.0);
    EXPECT_FALSE(SoundEffectsOn);
    pc::Shutdown();
  }
  SwitchNoSoundFx = false;
  IssueTable = saved;
}

TEST(SoundInit, ResetAndEffectVolume) {
  MusicVolume = EffectVolume = 3;
  ResetSoundSettings();
  EXPECT_EQ(MusicVolume, 12);
  EXPECT_EQ(EffectVolume, 12);
  EXPECT_EQ(EffectLevel, 64);  // until the first application
  EffectVolume = 5;
  ApplyEffectVolume();
  EXPECT_EQ(EffectLevel, 20);
}

}  // namespace
