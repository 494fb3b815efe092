/*
 * Brings the digital sound up in stages, loads the numbered effects into extended memory and hands
 * them to the mixer voices. SoundCardActive is set once the card has initialised, SoundEffectsOn
 * only after the sample pool, the built-in effects, the output and the module timer are ready, and
 * shutdown goes by these two flags. Built-in effects are read in sequence at start-up, the others
 * through LoadSoundEffect, whose result the caller passes to PlaySoundEffect.
 */
#include "program/sound/sound_system.h"

#include "program/bank/bank.h"
#include "program/bank/issue_layout.h"
#include "program/bank/stage.h"
#include "pc/runtime/console.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"
#include "program/common/state.h"
#include "program/sound/blaster.h"
#include "program/sound/mod_loader.h"
#include "program/sound/mod_replay.h"
#include "program/sound/voices.h"
#include "program/bank/settings.h"

bool SoundCardActive = false;
bool SoundEffectsOn = false;
uint8_t EffectLevel = 64;
std::array<SampleHandle*, kEffectCount> Effects{};
uint16_t CachedEffectCount = 0;

namespace {

constexpr uint32_t kEffectRate = 11025;
std::array<uint32_t, kCachedEffects> CachedOffsets{};
pc::rt::ExitProcedure SavedExitProc = nullptr;
pc::FarPtr LengthBuffer;

void Message(const char* line) {
  pc::con::WriteLn(line);
  pc::rt::Delay(2000);
}

// The previous handler goes back first, so the exit chain continues with it after this one
// returns.
void SoundExit() {
  pc::rt::ExitProc = SavedExitProc;
  if (SoundCardActive) SoundShutdown();
}

bool ReadBytes(uint16_t count) {
  if (LengthBuffer.IsNull()) LengthBuffer = pc::rt::StaticAlloc(16);
  return pc::rt::BlockRead(ProgramFile, LengthBuffer, count, nullptr);
}

void LoadBuiltInEffects() {
  uint32_t area = IssueTable.SoundEffectTableOffset;
  SeekBank(area);
  uint32_t position = 0;  // of the length field, from the area's start
  for (int i = 1; i <= kBuiltInEffects; ++i) {
    if (!ReadBytes(4)) Fatal("File Read Error");
    // A stored length is masked with its own position, then its 16-bit halves are swapped and
    // masked again. A wrong length would also spoil the later fields, whose positions add up from
    // it: after a first effect of 1000 bytes the second field is unmasked with 1004.
    uint32_t v = pc::Peek32(LengthBuffer.seg, LengthBuffer.off) ^ position;
    v = (v << 16) | (v >> 16);
    int32_t length = int32_t(v ^ bank::kEffectLengthMask);
    if (length < 0) Fatal("File Read Error");
    // A zero length leaves the entry nil but uses up its number, so the effects after it keep
    // theirs.
    if (length > 0) LoadSample(ProgramFile, Effects[size_t(i - 1)], uint32_t(length));
    position += 4 + uint32_t(length);
  }
}

}  // namespace

// Drops the effect pointers without freeing them, so it must run before any effect is loaded.
void ResetSoundSettings() {
  MusicVolume = 12;
  EffectVolume = 12;
  Effects.fill(nullptr);
}

void SoundInit() {
  if (IssueTable.SoundEffectTableOffset == 0 || SwitchNoSoundFx) return;
  if (SoundCardActive) SoundShutdown();
  uint16_t port;
  uint8_t irq, dma;
  if (!ParseBlaster(port, irq, dma)) return;
  if (!SbInit(port, irq, dma)) {
    Message("Error initializing sound card");
    return;
  }
  // Set before the XMS checks, because after an early return below SoundExit still has a card to
  // release.
  SoundCardActive = true;
  SaveTimerVector();
  SavedExitProc = pc::rt::ExitProc;
  pc::rt::ExitProc = SoundExit;
  if (!XmsPresent()) {
    Message("No XMS found : sound FX disabled");
    return;
  }
  if (XmsDriver.IsNull()) XmsEntry();
  uint16_t free_kb = XmsFreeKb();
  if (free_kb < IssueTable.EffectsXmsKb) {
    pc::con::WriteLn("Not enough XMS for sound FX : " + std::to_string(IssueTable.EffectsXmsKb - free_kb) +
                     " kb more XMS required");
    pc::rt::Delay(2000);
    return;
  }
  CreateSamplePool();
  LoadBuiltInEffects();
  StartSoundOutput();
  InitModPlayer();
  InstallModTimer();
  SoundEffectsOn = true;
}

void SoundShutdown() {
  if (SoundEffectsOn) {
    UnloadModule();
    RemoveModTimer();
    StopSoundOutput();
    // Samples go only after the timer and the output have stopped, since voices point at their
    // records. The pool goes last: while PoolMode is on, FreeSample leaves the shared handle alone
    // instead of freeing it once per effect.
    for (int n = 1; n <= kBuiltInEffects + CachedEffectCount; ++n) FreeSample(Effects[size_t(n - 1)]);
    CachedEffectCount = 0;
    FreeSamplePool();
    SoundEffectsOn = false;
  }
  ReleaseSb();
  SoundCardActive = false;
}

void ApplyEffectVolume() { EffectLevel = uint8_t(4 * EffectVolume); }

void PlaySoundEffect(uint16_t number) {
  if (!SoundEffectsOn || EffectVolume == 0) return;
  // Zero, which LoadSoundEffect returns when it cannot load an effect, ends here.
  if (number < 1 || number > kBuiltInEffects + CachedEffectCount) return;
  SampleHandle* effect = Effects[size_t(number - 1)];
  if (effect == nullptr) return;
  StartVoice(effect, uint8_t(number), false, 0, 0, 0, kEffectRate, EffectLevel);
}

void StopSoundEffect(uint16_t number) {
  if (SoundEffectsOn && VoicePlaying(uint8_t(number))) StopVoices(uint8_t(number));
}

uint16_t LoadSoundEffect(uint32_t offset) {
  for (uint16_t k = 1; k <= CachedEffectCount; ++k)
    if (CachedOffsets[size_t(k - 1)] == offset) return uint16_t(kBuiltInEffects + k);
  // With every entry taken, a new effect is not loaded: the caller gets a number that plays nothing,
  // and the effects already loaded keep theirs.
  if (CachedEffectCount == kCachedEffects || !SoundEffectsOn) return 0;
  SeekBank(offset);
  if (!ReadBytes(4)) Fatal("File Read Error");
  uint16_t high = uint16_t(pc::Peek16(LengthBuffer.seg, LengthBuffer.off) ^ bank::kEffectWordMask);
  uint16_t low = uint16_t(pc::Peek16(LengthBuffer.seg, uint16_t(LengthBuffer.off + 2)) ^ bank::kEffectWordMask);
  // The high word is stored first and each word is masked on its own: unmasked words 1 and 2 make
  // 65538 bytes. Unlike a built-in effect, an empty one is an error.
  int32_t length = int32_t(uint32_t(high) << 16 | low);
  if (length <= 0) Fatal("File Read Error");
  ++CachedEffectCount;
  CachedOffsets[size_t(CachedEffectCount - 1)] = offset;
  LoadSample(ProgramFile, Effects[size_t(kBuiltInEffects + CachedEffectCount - 1)], uint32_t(length));
  return uint16_t(kBuiltInEffects + CachedEffectCount);
}
