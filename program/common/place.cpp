/*
 * Keeps two places: where the reader is now, and where the start's note says to go back to. The
 * browser's and viewer's calls change the first and write it out as a note through Publish. During
 * the walk back, the Resume functions compare the two by depth alone, so PlaceMenuEntered must
 * have run for a menu before they are asked about it. ResumeArrived ends the walk, after which
 * they answer 0 or false. PlaceInit comes first and publishes nothing.
 */
#include "program/common/place.h"

#include <charconv>

#include "pc/runtime/place_note.h"

namespace {

ReaderPlace place;
ReaderPlace resume;
bool resuming = false;

void Publish() { pc::rt::LeavePlaceNote(PlaceNote(place)); }

bool ReadNumber(std::string_view& text, int64_t& value) {
  // from_chars accepts a minus sign, so negatives are refused here; a number too large for 64 bits
  // comes back as an error.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || value < 0) return false;
  text.remove_prefix(size_t(end - text.data()));
  return true;
}

}  // namespace

std::string PlaceNote(const ReaderPlace& p) {
  std::string note;
  for (size_t i = 0; i < p.items.size(); ++i) note += (i ? "/" : "") + std::to_string(p.items[i]);
  if (p.open) note += "+";
  if (p.open && p.picture) note += p.picture;
  // A top position of 0.0 is left out, and the parser's defaults give it back.
  if (p.open && (p.row != 0 || p.scan != 0)) note += "@" + std::to_string(p.row) + "." + std::to_string(p.scan);
  return note;
}

std::optional<ReaderPlace> ParsePlaceNote(std::string_view note) {
  if (note.empty()) return std::nullopt;
  ReaderPlace p;
  int64_t n = 0;
  for (;;) {
    if (!ReadNumber(note, n) || n < 1 || n > 255) return std::nullopt;
    p.items.push_back(int(n));
    if (note.empty() || note[0] != '/') break;
    note.remove_prefix(1);
  }
  if (!note.empty() && note[0] == '+') {
    p.open = true;
    note.remove_prefix(1);
    if (!note.empty() && (note[0] == 'b' || note[0] == 'a')) {
      p.picture = note[0];
      note.remove_prefix(1);
    }
  }
  if (p.open && !p.picture && !note.empty() && note[0] == '@') {
    note.remove_prefix(1);
    // Checked while still 64 bits wide, so the cast to int32_t cannot change the value.
    if (!ReadNumber(note, n) || n > 100000) return std::nullopt;
    p.row = int32_t(n);
    if (note.empty() || note[0] != '.') return std::nullopt;
    note.remove_prefix(1);
    if (!ReadNumber(note, n) || n > 15) return std::nullopt;
    p.scan = uint16_t(n);
  }
  // Leftover text spoils the whole note: "2/5x" gives nothing, not 2/5.
  if (!note.empty()) return std::nullopt;
  return p;
}

void PlaceInit() {
  place = ReaderPlace{};
  std::optional<ReaderPlace> given = ParsePlaceNote(pc::rt::ResumeNote());
  resuming = given.has_value();
  resume = given ? *given : ReaderPlace{};
}

void PlaceMenuEntered() {
  // The new level stands on item 1 until PlaceHighlighted says otherwise.
  place.items.push_back(1);
  place.open = false;
  place.row = 0;
  place.scan = 0;
  Publish();
}

void PlaceMenuLeft() {
  if (!place.items.empty()) place.items.pop_back();
  place.open = !place.items.empty();  // the sub-menu item that opened it runs on until the menu returns
  Publish();
}

void PlaceHighlighted(int item) {
  if (place.items.empty()) return;
  place.items.back() = item;
  Publish();
}

void PlaceItemOpened() {
  place.open = true;
  place.picture = 0;
  place.row = 0;
  place.scan = 0;
  Publish();
}

void PlaceItemClosed() {
  place.open = false;
  place.picture = 0;
  place.row = 0;
  place.scan = 0;
  Publish();
}

void PlacePicture(char which) {
  static bool open_before = false;  // a picture after its item is shown once the item has closed
  if (place.items.empty()) return;
  // Remembered on entry and put back when the picture is left with 0.
  if (which) open_before = place.open;
  place.open = which ? true : open_before;
  place.picture = which;
  Publish();
}

void PlaceViewedAt(int32_t row, uint16_t scan) {
  // An unchanged position publishes no new note.
  if (!place.open || (place.row == row && place.scan == scan)) return;
  place.row = row;
  place.scan = scan;
  Publish();
}

bool Resuming() { return resuming; }

int ResumeItemHere() {
  if (!Resuming() || place.items.empty()) return 0;
  size_t depth = place.items.size() - 1;
  // With the reader at {2, 1} and the note at {2, 5}, depth is 1 and the answer 5.
  return depth < resume.items.size() ? resume.items[depth] : 0;
}

bool ResumeOpensHere() {
  if (!Resuming() || place.items.empty()) return false;
  size_t depth = place.items.size() - 1;
  // For the note "2/5", item 2 opens because the list goes on; item 5 would need the "+".
  return depth + 1 < resume.items.size() || (depth + 1 == resume.items.size() && resume.open);
}

bool ResumeGoesDeeperHere() { return Resuming() && !place.items.empty() && place.items.size() < resume.items.size(); }

char ResumePictureHere() {
  if (!ResumeOpensHere() || place.items.size() != resume.items.size()) return 0;
  return resume.picture;
}

bool ResumeArticleAt(int32_t& row, uint16_t& scan) {
  if (!Resuming() || place.items.size() != resume.items.size() || !resume.open) return false;
  row = resume.row;
  scan = resume.scan;
  return true;
}

void ResumeArrived() {
  if (!Resuming()) return;
  resuming = false;
  pc::rt::ArrivedAtResumeNote();
}
