#include "pc/runtime/place_note.h"

#include "pc/core/machine.h"

namespace pc::rt {
namespace {
std::string left_note;
bool arrived = false;
}  // namespace

std::string_view ResumeNote() { return Info().resume_note; }
void LeavePlaceNote(std::string_view note) { left_note.assign(note); }
void ArrivedAtResumeNote() { arrived = true; }

const std::string& LeftPlaceNote() { return left_note; }
bool HasArrived() { return arrived; }
void ClearPlaceNotes() {
  left_note.clear();
  arrived = false;
}

}  // namespace pc::rt
