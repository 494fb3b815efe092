#include "program/sound/music.h"

#include "program/bank/bank.h"
#include "pc/core/clock.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"
#include "program/common/state.h"
#include "program/sound/adlib.h"
#include "program/sound/mod_loader.h"
#include "program/sound/mod_replay.h"
#include "program/sound/sound_system.h"
#include "program/bank/settings.h"

bool TuneChangePending = false;
pc::FarPtr TuneBuffer;

namespace {

constexpr uint8_t kKindAdlib = 1;
enum TuneNumber { OpeningTune, OpeningFallback, ClosingTune, ClosingFallback };

uint16_t TuneCount() { return IssueTable.TuneCount > 16 ? 16 : IssueTable.TuneCount; }

// Modules play only through the digital sound. Without it (no card, /nosndfx, too little XMS) a reader
// hears the FM tunes, exactly as with /nomod, rather than silence.
bool ModulesPlayable() { return !SwitchNoMod && SoundEffectsOn; }
bool IsModule(uint16_t index) { return IssueTable.Tunes[index].Kind != kKindAdlib; }

// The position is put back afterwards: this may run between a reader's seek and its read.
class KeptFilePosition {
 public:
  KeptFilePosition() : kept_(pc::rt::FilePos(ProgramFile, &position_)) {}
  ~KeptFilePosition() {
    if (kept_) pc::rt::Seek(ProgramFile, position_);
  }

 private:
  uint32_t position_ = 0;
  bool kept_;
};

void PlayModuleEntry(const bank::TuneEntry& entry) {
  KeptFilePosition kept;
  uint32_t at = 0;
  if (!InBank(IssueTable.TuneDataOffset, entry.Offset, entry.Size, &at) || !pc::rt::Seek(ProgramFile, at)) return;
  LoadModule(ProgramFile);
  StartModule();
}

void PlayAdlibEntry(const bank::TuneEntry& entry) {
  if (entry.Size > kTuneBufferBytes) return;  // larger than any tune the player can hold: no music
  if (TuneBuffer.IsNull()) TuneBuffer = pc::rt::GetMem(kTuneBufferBytes);
  if (TuneBuffer.IsNull()) return;
  bool read;
  {
    KeptFilePosition kept;
    uint32_t at = 0;
    read = InBank(IssueTable.TuneDataOffset, entry.Offset, entry.Size, &at) && pc::rt::Seek(ProgramFile, at) &&
           pc::rt::BlockRead(ProgramFile, TuneBuffer, uint16_t(entry.Size), nullptr);
  }
  if (read) PlayTune(TuneBuffer);
}

void PlayNumberedTune(TuneNumber which, TuneNumber fallback) {
  uint16_t index = IssueTable.TuneNumbers[which];
  uint16_t count = TuneCount();
  if (!ModulesPlayable() && index < count && IsModule(index)) index = IssueTable.TuneNumbers[fallback];
  PlayTuneEntry(index);
}

}  // namespace

void ApplyMusicVolume() {
  if (TunePlaying()) {
    SetTuneVolume(uint8_t(32 + 2 * MusicVolume));
    TunePaused = MusicVolume == 0;
    if (TunePaused) ResetAdlib();
  }
  for (int c = 0; c < kMaxModChannels; ++c) UpdateChannelVolume(c);
}

void PlayTuneEntry(uint16_t index) {
  if (SwitchNoMusic) return;
  StopTune();
  UnloadModule();
  ChannelLevels.fill(0);
  uint16_t count = TuneCount();
  if (count == 0) return;
  index = uint16_t(index % count);
  if (!ModulesPlayable()) {
    for (uint16_t tries = 0; tries < count && IsModule(index); ++tries) index = uint16_t((index + 1) % count);
    if (IsModule(index)) return;  // a table of modules only: no music
  }
  const bank::TuneEntry& entry = IssueTable.Tunes[index];
  PlayingTuneEntry = -1;
  if (entry.Kind == kKindAdlib) {
    PlayAdlibEntry(entry);
    PlayingTuneEntry = int16_t(index);
  } else {
    PlayModuleEntry(entry);
  }
  ApplyMusicVolume();
}

void PlayCurrentTune() { PlayTuneEntry(uint16_t(CurrentTune)); }
void PlayOpeningTune() { PlayNumberedTune(OpeningTune, OpeningFallback); }
void PlayClosingTune() { PlayNumberedTune(ClosingTune, ClosingFallback); }

void NextTune() {
  TuneChangePending = false;
  uint16_t count = TuneCount();
  if (count != 0) CurrentTune = int16_t((CurrentTune + 1) % count);
  PlayCurrentTune();
}

void BeginTuneChange() {
  FadeTune(32, 32);
  TuneChangePending = true;
}

void StartNextTuneSoon() {
  // A second request before the first has run finds the change done and does nothing.
  pc::Schedule(pc::Now(), [] {
    if (TuneChangePending) NextTune();
  });
}
