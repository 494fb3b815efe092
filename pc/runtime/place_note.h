// A note of the reader's place, for a host that restarts the program on new data (an editor's live
// preview): the program leaves the note as the reader moves, the host hands it back at the next start,
// and the program walks back to where the note says. The platform never looks inside it.
#pragma once
#include <string>
#include <string_view>

namespace pc::rt {

// The note given at this start (BootInfo::resume_note); empty on an ordinary start.
std::string_view ResumeNote();
// The program: where the reader is now.
void LeavePlaceNote(std::string_view note);
// The program: it stands where the resume note said (or as near as the new data allows).
void ArrivedAtResumeNote();

// The music when the program ended: the tune playing and how far in, in its player's ticks. A host
// restarting the program on new data in which that tune is unchanged hands it back, so the music goes on.
struct MusicNote {
  int tune = -1;  // none
  uint32_t ticks = 0;
};
void LeaveMusicNote(MusicNote note);
MusicNote ResumeMusic();  // BootInfo::resume_tune and resume_tune_ticks

// The program: the reader is making what a restart now would lose (a form's answers, options not yet
// written); the host waits.
void HoldRestarts(bool held);

// The host's side.
bool RestartsHeld();
MusicNote LeftMusicNote();
const std::string& LeftPlaceNote();
bool HasArrived();
void ClearPlaceNotes();

}  // namespace pc::rt
