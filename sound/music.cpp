#include "sound/music.h"


#include "bank/bank.h"
#include "pc/clock.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"
#include "shell/shell.h"
#include "sound/adlib.h"
#include "options/settings.h"

bool TuneChangePending = false;
pc::FarPtr TuneBuffer;

namespace {

constexpr uint8_t kKindAdlib = 1;
enum TuneNumber { OpeningTune, OpeningFallback, ClosingTune, ClosingFallback };

uint16_t TuneCount() { return IssueTable.TuneCount > 16 ? 16 : IssueTable.TuneCount; }

void PlayAdlibEntry(const bank::TuneEntry& entry) {
  if (entry.Size > kTuneBufferBytes) return;  // larger than any tune the player can hold: no music
  if (TuneBuffer.IsNull()) TuneBuffer = pc::rt::GetMem(kTuneBufferBytes);
  if (TuneBuffer.IsNull()) return;
  // The position is put back afterwards: this may run between a reader's seek and its read.
  uint32_t saved = 0;
  bool have_saved = pc::rt::FilePos(ProgramFile, &saved);
  uint32_t at = 0;
  bool read = InBank(IssueTable.TuneDataOffset, entry.Offset, entry.Size, &at) &&
              pc::rt::Seek(ProgramFile, at) &&
              pc::rt::BlockRead(ProgramFile, TuneBuffer, uint16_t(entry.Size), nullptr);
  if (have_saved) pc::rt::Seek(ProgramFile, saved);
  if (read) PlayTune(TuneBuffer);
}

void PlayNumberedTune(TuneNumber which, TuneNumber fallback) {
  uint16_t index = IssueTable.TuneNumbers[which];
  uint16_t count = TuneCount();
  if (SwitchNoMod && index < count && IssueTable.Tunes[index].Kind != kKindAdlib)
    index = IssueTable.TuneNumbers[fallback];
  PlayTuneEntry(index);
}

}  // namespace

void ApplyMusicVolume() {
  if (TunePlaying()) {
    SetTuneVolume(uint8_t(32 + 2 * MusicVolume));
    TunePaused = MusicVolume == 0;
    if (TunePaused) ResetAdlib();
  }
}

void PlayTuneEntry(uint16_t index) {
  if (SwitchNoMusic) return;
  StopTune();
  ChannelLevels.fill(0);
  uint16_t count = TuneCount();
  if (count == 0) return;
  index = uint16_t(index % count);
  if (SwitchNoMod) {
    for (uint16_t tries = 0; tries < count && IssueTable.Tunes[index].Kind != kKindAdlib; ++tries)
      index = uint16_t((index + 1) % count);
  }
  const bank::TuneEntry& entry = IssueTable.Tunes[index];
  if (entry.Kind == kKindAdlib) PlayAdlibEntry(entry);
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
