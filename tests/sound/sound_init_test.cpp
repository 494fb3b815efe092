// The digital sound's start and end on machines with and without what it needs: the card, its messages,
// the built-in effects read from the bank, the interrupt every block in both DMA modes, and the effects'
// numbers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "program/bank/bank.h"
#include "program/bank/issue_layout.h"
#include "program/bank/stage.h"
#include "pc/core/clock.h"
#include "pc/runtime/console.h"
#include "pc/chips/dma/dma.h"
#include "pc/core/interrupts.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/core/ports.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"
#include "program/shell/shell.h"
#include "program/sound/blaster.h"
#include "program/sound/sound_system.h"
#include "program/sound/voices.h"
#include "program/bank/settings.h"
#include "support/fatal.h"
#include "support/booted_machine.h"

namespace {

// Tests run as processes side by side in one folder: each its own file.
const std::string kBankFile = "S" + std::to_string(getpid() % 10000000) + ".BIN";
constexpr uint32_t kArea = 16;        // the effects area's offset in the bank
constexpr uint32_t kOnDemand = 4000;  // an on-demand effect's offset

void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
}

// A bank holding 15 built-in effects (effect 1: 300 bytes, effect 4: 7 bytes, the rest empty) and one
// on-demand effect of 50 bytes.
void WriteBank() {
  std::string bank(kArea, '\0');
  uint32_t position = 0;
  for (int i = 1; i <= 15; ++i) {
    uint32_t length = i == 1 ? 300 : i == 4 ? 7 : 0;
    uint32_t v = length ^ bank::kEffectLengthMask;
    PutLe32(bank, ((v << 16) | (v >> 16)) ^ position);
    bank.append(length, char(i * 10));
    position += 4 + length;
  }
  bank.resize(kOnDemand, '\0');
  for (uint16_t word : {uint16_t(0), uint16_t(50)}) {
    uint16_t w = word ^ bank::kEffectWordMask;
    bank += char(w);
    bank += char(w >> 8);
  }
  bank.append(50, char(90));
  // Two damaged records: length 0, and a negative length.
  for (uint16_t word : {uint16_t(0), uint16_t(0), uint16_t(0x8000), uint16_t(1)}) {
    uint16_t w = word ^ bank::kEffectWordMask;
    bank += char(w);
    bank += char(w >> 8);
  }
  std::ofstream(kBankFile, std::ios::binary) << bank;
}

struct Machine {
  std::string blaster = "A220 I5 D1 T4";
  bool card = true;
  bool xms = true;
  uint32_t xms_kb = 16384;
  uint16_t dsp = 0;
};

class SoundStart : public ::testing::Test {
 protected:
  void Boot(const Machine& m) {
    pc::MachineConfig config;
    config.blaster = m.blaster;
    config.sb = m.card;
    config.xms = m.xms;
    config.xms_kb = m.xms_kb;
    config.dsp_version = m.dsp;
    config.adlib = false;
    testsupport::BootMachine(config);
    pc::con::Init();
    pc::con::ClrScr();
    XmsInit();
    WriteBank();
    ASSERT_TRUE(pc::rt::Reset(ProgramFile, kBankFile, pc::rt::FileMode::kReadOnly));
    BankBase = 0;
    saved_ = IssueTable;
    IssueTable.SoundEffectTableOffset = kArea;
    IssueTable.EffectsXmsKb = 20;
    IssueTable.BankSize = kOnDemand + 100;  // the whole file is the bank
    ResetSoundSettings();
    ApplyEffectVolume();
  }
  void TearDown() override {
    if (SoundCardActive) SoundShutdown();
    pc::rt::Close(ProgramFile);
    IssueTable = saved_;
    SwitchNoSoundFx = false;
    pc::Shutdown();
    std::remove(kBankFile.c_str());
  }
  static std::string Screen() {
    std::string text;
    for (int i = 0; i < 80 * 25; ++i) text += char(pc::Peek8(pc::kTextVideoSeg, uint16_t(2 * i)));
    return text;
  }
  bank::IssueTable saved_;
};

TEST_F(SoundStart, MessagesAndWhatComesUp) {
  struct Case {
    const char* what;
    Machine machine;
    bool no_sound_fx;
    uint32_t area;
    const char* message;  // nullptr: none, and no wait
    bool card_active, effects_on;
  };
  const Case cases[] = {
      {"a card and XMS", {}, false, kArea, nullptr, true, true},
      {"no BLASTER", {.blaster = ""}, false, kArea, nullptr, false, false},
      {"/nosndfx", {}, true, kArea, nullptr, false, false},
      {"no effects area", {}, false, 0, nullptr, false, false},
      {"a card that is not there", {.card = false}, false, kArea, "Error initializing sound card", false, false},
      {"no XMS", {.xms = false}, false, kArea, "No XMS found : sound FX disabled", true, false},
      {"4 KB of XMS",
       {.xms_kb = 4},
       false,
       kArea,
       "Not enough XMS for sound FX : 16 kb more XMS required",
       true,
       false},
  };
  for (const Case& c : cases) {
    Boot(c.machine);
    IssueTable.SoundEffectTableOffset = c.area;
    SwitchNoSoundFx = c.no_sound_fx;
    pc::IntHandler before_vector = pc::GetVector(0x0D);
    pc::Ticks before = pc::Now();
    SoundInit();
    double waited_ms = double(pc::Now() - before) * 1000.0 / pc::kPitHz;
    if (c.message) {
      EXPECT_NE(Screen().find(c.message), std::string::npos) << c.what;
      EXPECT_NEAR(waited_ms, 2000.0, 5.0) << c.what;
    } else {
      EXPECT_EQ(Screen().find_first_not_of(' '), std::string::npos) << c.what << ": " << Screen().substr(0, 80);
      EXPECT_LT(waited_ms, 5.0) << c.what;
    }
    EXPECT_EQ(SoundCardActive, c.card_active) << c.what;
    EXPECT_EQ(SoundEffectsOn, c.effects_on) << c.what;
    if (!c.card_active) {
      EXPECT_FALSE(pc::GetVector(0x0D) != nullptr && before_vector == nullptr) << c.what;
    }
    TearDown();
  }
}

TEST_F(SoundStart, TheCardInterruptsEveryBlockInBothModesAndShutdownPutsTheVectorBack) {
  struct Case {
    uint16_t dsp;
    bool auto_init;
  };
  for (const Case& c : {Case{0x0200, false}, Case{0x0201, true}, Case{0x0302, true}}) {
    Boot({.dsp = c.dsp});
    pc::IntHandler original = pc::GetVector(0x0D);
    SoundInit();
    ASSERT_TRUE(SoundEffectsOn);
    EXPECT_EQ(AutoInit, c.auto_init) << std::hex << c.dsp;
    EXPECT_EQ(pc::In8(0x21) & 0x20, 0) << "the line is unmasked";
    // The transfer length, as the DMA controller's terminal count shows it: a single-cycle transfer of
    // 256 bytes ends with the first block, the auto-initialised 512 with the second.
    pc::In8(0x08);
    pc::PassTime(pc::TicksFromUs(11520 + 100));
    EXPECT_EQ((pc::In8(0x08) & 0x02) != 0, !c.auto_init) << std::hex << c.dsp;
    pc::PassTime(pc::TicksFromUs(11520));
    EXPECT_NE(pc::In8(0x08) & 0x02, 0) << std::hex << c.dsp;
    int interrupts = 0;
    pc::IntHandler driver = pc::GetVector(0x0D);
    pc::SetVector(0x0D, [&](pc::Regs& r) {
      ++interrupts;
      driver(r);
    });
    pc::PassTime(pc::TicksFromUs(11520 * 20));
    EXPECT_EQ(interrupts, 20) << std::hex << c.dsp;
    pc::SetVector(0x0D, driver);
    SoundShutdown();
    EXPECT_NE(pc::In8(0x21) & 0x20, 0) << "masked again";
    interrupts = 0;
    pc::PassTime(pc::TicksFromMs(100));
    EXPECT_EQ(interrupts, 0);
    EXPECT_EQ(pc::GetVector(0x0D) == nullptr, original == nullptr);
    TearDown();
  }
}

TEST_F(SoundStart, TheSecondControllersLine) {
  Boot({.blaster = "A220 I10 D3 T4"});
  SoundInit();
  ASSERT_TRUE(SoundEffectsOn);
  EXPECT_EQ(pc::In8(0xA1) & 0x04, 0);
  pc::Ticks start = pc::Now();
  pc::IntHandler driver = pc::GetVector(0x72);
  std::vector<pc::Ticks> at;
  pc::SetVector(0x72, [&](pc::Regs& r) {
    at.push_back(pc::Now() - start);
    driver(r);
  });
  pc::PassTime(pc::TicksFromMs(50));
  ASSERT_GE(at.size(), 4u);
  EXPECT_NEAR(double(at[1] - at[0]), double(pc::TicksFromUs(11520)), 2.0);
  pc::SetVector(0x72, driver);
}

TEST_F(SoundStart, TheExitProceduresTakeTheSoundDownOnEveryWayOut) {
  Boot({});
  pc::IntHandler original = pc::GetVector(0x0D);
  pc::rt::ExitProc = nullptr;
  SoundInit();
  ASSERT_TRUE(SoundEffectsOn);
  PlaySoundEffect(1);
  while (pc::rt::ExitProc != nullptr) {
    pc::rt::ExitProcedure next = pc::rt::ExitProc;
    pc::rt::ExitProc = nullptr;
    next();
  }
  EXPECT_FALSE(SoundCardActive);
  EXPECT_FALSE(SoundEffectsOn);
  EXPECT_NE(pc::In8(0x21) & 0x20, 0);
  EXPECT_EQ(pc::GetVector(0x0D) == nullptr, original == nullptr);
  EXPECT_TRUE(pc::dma::Masked(1));
}

TEST_F(SoundStart, ACardOnIrq2IsHeardThroughTheBiosRedirection) {
  Boot({.blaster = "A220 I2 D1 T4"});
  SoundInit();
  ASSERT_TRUE(SoundEffectsOn);
  int interrupts = 0;
  pc::IntHandler driver = pc::GetVector(0x0A);
  pc::SetVector(0x0A, [&](pc::Regs& r) {
    ++interrupts;
    driver(r);
  });
  pc::PassTime(pc::TicksFromUs(11520 * 10 + 100));
  EXPECT_EQ(interrupts, 10);
  pc::SetVector(0x0A, driver);
}

TEST_F(SoundStart, EffectsPlayByNumberAtTheEffectLevel) {
  Boot({});
  SoundInit();
  ASSERT_TRUE(SoundEffectsOn);
  ASSERT_NE(Effects[0], nullptr);
  EXPECT_EQ(Effects[0]->length, 300u);
  EXPECT_EQ(Effects[3]->length, 7u);
  EXPECT_EQ(Effects[1], nullptr) << "an empty record loads nothing";

  EffectVolume = 5;
  ApplyEffectVolume();
  PlaySoundEffect(1);
  ASSERT_EQ(ActiveVoices, 1);
  EXPECT_EQ(Voices[0].id, 1);
  EXPECT_EQ(Voices[0].rate, 11025u);
  EXPECT_EQ(Voices[0].volume, 20);
  for (uint16_t nothing : {0, 2, 16, 200}) PlaySoundEffect(nothing);
  EXPECT_EQ(ActiveVoices, 1) << "unloaded and unknown numbers play nothing";
  EffectVolume = 0;
  PlaySoundEffect(1);
  EXPECT_EQ(ActiveVoices, 1);

  uint16_t number = LoadSoundEffect(kOnDemand);
  EXPECT_EQ(number, 16);
  uint32_t position = 0;
  pc::rt::FilePos(ProgramFile, &position);
  EXPECT_EQ(LoadSoundEffect(kOnDemand), 16) << "from the cache";
  uint32_t after = 0;
  pc::rt::FilePos(ProgramFile, &after);
  EXPECT_EQ(after, position) << "without reading";
  EXPECT_EQ(Effects[15]->length, 50u);
  EffectVolume = 12;
  ApplyEffectVolume();
  PlaySoundEffect(16);
  EXPECT_EQ(ActiveVoices, 2);
  // The card plays the effect out and the mixer retires it.
  pc::PassTime(pc::TicksFromMs(100));
  EXPECT_EQ(ActiveVoices, 0);
}

TEST_F(SoundStart, AnOnDemandLengthOfZeroOrLessIsAReadError) {
  for (uint32_t offset : {kOnDemand + 54, kOnDemand + 58}) {
    Boot({});
    SoundInit();
    ASSERT_TRUE(SoundEffectsOn);
    EXPECT_EQ(testsupport::FatalOf([&] { LoadSoundEffect(offset); }), "File Read Error") << offset;
    EXPECT_EQ(CachedEffectCount, 0);
    TearDown();
  }
}

}  // namespace
