#include "pc/runtime/place_note.h"

#include "pc/core/machine.h"

namespace pc::rt {
namespace {
std::string left_note;
bool arrived = false;
MusicNote music;
bool held = false;
}  // namespace

void HoldRestarts(bool hold) { held = hold; }
bool RestartsHeld() { return held; }

void LeaveMusicNote(MusicNote note) { music = note; }
MusicNote ResumeMusic() { return {Info().resume_tune, Info().resume_tune_ticks}; }
MusicNote LeftMusicNote() { return music; }

std::string_view ResumeNote() { return Info().resume_note; }
void LeavePlaceNote(std::string_view note) { left_note.assign(note); }
void ArrivedAtResumeNote() { arrived = true; }

const std::string& LeftPlaceNote() { return left_note; }
bool HasArrived() { return arrived; }
void ClearPlaceNotes() {
  left_note.clear();
  arrived = false;
  music = {};
  held = false;
}

}  // namespace pc::rt
