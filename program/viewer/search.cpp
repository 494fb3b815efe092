// SearchArticle: the row-by-row scan of the staged article and the view of each hit.
#include "program/viewer/search.h"

#include <cstring>

#include "program/display/display.h"
#include "program/viewer/motion.h"
#include "program/services/scroll.h"
#include "program/viewer/viewer.h"

namespace {

// Compares the folded search text with the article's rows column by column and, at a match, runs a
// small viewing loop until N or Esc. SearchArticle keeps its place in a Scan; ShowHit moves the
// view, marks the row and then sets the Scan to where the loops are to go on. Both depend on the
// 200-row window, so their offsets hold only while window_row stays the same. The hit on show is
// global because the redisplay hook takes no argument.
constexpr uint8_t kEsc = 27;
constexpr uint8_t kHitAttribute = 0x1F;
constexpr uint8_t kHeaderAttribute = 0x17;
constexpr char kHitKeys[] = "N - Next   Esc - Abort";
constexpr int32_t kHitRowsAbove = 12 * 80;

// One run of SearchArticle.
struct Scan {
  std::string folded;
  pc::FarPtr buffer;
  uint32_t size = 0;
  const SectionTable* section = nullptr;
  int32_t* window_row = nullptr;
  int32_t rows = 0, last_col = 0;
  int32_t row = 0, col = 0;
  uint32_t row_at = 0, cell_at = 0;  // byte offsets into the buffer
  // loaded says the screen is already black for reloading, so BlackOut runs once between two hits;
  // restart makes the next comparison work out the window and the offsets anew.
  bool loaded = false, restart = false;
  uint8_t result = kSearchNothing;
};

// The hit being shown.
struct Hit {
  Scan* scan = nullptr;
  ViewMotion motion;
  int32_t hit_offset = 0;  // video offset of the hit row
  int32_t hit_window = 0;
  uint8_t row_copy[160] = {};
};
Hit hit;

bool MatchesAt(const Scan& s, uint32_t cell_at) {
  const uint8_t* cells = pc::Ptr(s.buffer) + cell_at;
  for (size_t i = 0; i < s.folded.size(); ++i)
    if (FoldChar(cells[2 * i]) != uint8_t(s.folded[i])) return false;
  return true;
}

void Highlight(int32_t video_row_at, int32_t col, size_t length) {
  uint8_t* video = pc::Ptr(VideoAt(uint16_t(video_row_at)));
  for (size_t i = 0; i < length; ++i) video[2 * (col + int32_t(i)) + 1] = kHitAttribute;
}

void HitRedisplay() {
  Scan& s = *hit.scan;
  int32_t old_window = *s.window_row;
  ScrollTo(s.buffer, hit.motion.scan, hit.motion.pos, s.size, *s.window_row);
  // Follows the marked row: row 150 sits at offset 8160 with the window at 100 and at 24160 with
  // the window at 0. Reloading the window has wiped the marking, so the copy puts it back.
  int32_t new_offset = hit.hit_offset + (hit.hit_window - *s.window_row) * 160;
  if (*s.window_row != old_window && new_offset > 0 && new_offset < 32000)
    std::memcpy(pc::Ptr(VideoAt(uint16_t(new_offset))), hit.row_copy, sizeof hit.row_copy);
  PollHitKey();
}

void HitViewStep() {
  hit.motion.redisplayed = false;
  MotionChecks(hit.motion);
  if (!hit.motion.redisplayed) {
    WaitRetrace();
    PollHitKey();
  }
}

void ShowHit(Scan& s) {
  s.result = kSearchShown;
  int32_t hit_pos = s.row * 80;
  WriteCells(VideoAt(kStatusLineAt), HitHeader(s.section, uint32_t(hit_pos + s.col) * 2), kHeaderAttribute);
  int32_t top = HitTop(hit_pos, s.size);
  ScrollTo(s.buffer, 0, top, s.size, *s.window_row);
  SplitOn();
  s.loaded = false;
  SetPalette(WorkPalette);

  hit.scan = &s;
  // Taken after ScrollTo, which may have moved the window. The extra 160 skips the status line at
  // offset 0.
  hit.hit_offset = (s.row - *s.window_row) * 160 + 160;
  Highlight(hit.hit_offset, s.col, s.folded.size());
  // The move to the hit's view may have reloaded the buffer: the row's cells are found afresh there.
  uint32_t cell_at = uint32_t(s.row - *s.window_row) * 160 + uint32_t(s.col) * 2;
  // Marks the other matches of the row too, overlapping ones included, since the row is shown only
  // once.
  for (int32_t col = s.col; col < s.last_col;) {
    ++col;
    cell_at += 2;
    if (MatchesAt(s, cell_at)) Highlight(hit.hit_offset, col, s.folded.size());
  }
  std::memcpy(hit.row_copy, pc::Ptr(VideoAt(uint16_t(hit.hit_offset))), sizeof hit.row_copy);
  hit.hit_window = *s.window_row;
  hit.motion = ViewMotion{};
  hit.motion.pos = top;
  hit.motion.last = int32_t(s.size / 160 - 24) * 80;
  hit.motion.redisplay = HitRedisplay;
  hit.motion.redisplay_after_steps = true;

  KeyChar = 0;
  KeyScan = 0;
  do HitViewStep();
  while (KeyChar != kEsc && KeyChar != 'N');

  ScrollTo(s.buffer, 0, top, s.size, *s.window_row);
  // The window moves in steps of 100 and follows from the top row, so going back to top makes
  // hit_offset valid again. The buffer has no status row, hence 160 less. The copy removes the
  // marking.
  std::memcpy(pc::Ptr(VideoAt(uint16_t(hit.hit_offset))), pc::Ptr(s.buffer) + (hit.hit_offset - 160), 160);
  if (KeyChar == kEsc) {
    s.row = s.rows - 1;
    s.result = kSearchAborted;
  }
  // Ends the column loop, so N goes on with the next row; after Esc the row loop ends as well.
  s.col = s.last_col;
  s.restart = true;
}

}  // namespace

uint8_t FoldChar(uint8_t c) {
  if (c == 0) return ' ';
  if (c >= 'a' && c <= 'z') return uint8_t(c - 'a' + 'A');
  return c;
}

std::string HitHeader(const SectionTable* section, uint32_t hit_byte) {
  std::string header = kHitKeys;
  if (section != nullptr) {
    // The section's title stands for the text before its first entry.
    const std::string* name = &section->Title;
    for (const bank::SectionEntry& e : section->Entries) {
      // The last entry that starts below hit_byte wins: with entries at 320 and 4800, a hit at
      // byte 4000 gets the first.
      if (e.Name.empty() || e.Offset >= hit_byte) break;
      name = &e.Name;
    }
    if (!name->empty()) header = *name + ":   " + header;
  }
  while (header.size() < 79) header = " " + header + " ";
  while (header.size() < 80) header += ' ';
  return header;
}

int32_t HitTop(int32_t hit_pos, uint32_t size) {
  // Counted in cells. In an article of 300 rows the last page starts at 22080, so a hit in row 100
  // gives row 88 and one in row 295 gives row 276.
  int32_t last = int32_t(size / 2) - kPageCells;
  int32_t top;
  if (hit_pos <= kHitRowsAbove) top = 0;
  else if (hit_pos - kHitRowsAbove <= last) top = hit_pos - kHitRowsAbove;
  else top = last;
  return top < 0 ? 0 : top;  // an article of a screen or less stays at its top
}

uint8_t SearchArticle(std::string_view text, pc::FarPtr buffer, uint32_t size, const SectionTable* section,
                      int32_t& window_row) {
  Scan s;
  HideCursor();
  if (text.empty()) return kSearchNothing;
  for (char c : text) s.folded += char(FoldChar(uint8_t(c)));
  s.buffer = buffer;
  s.size = size;
  s.section = section;
  s.window_row = &window_row;
  s.rows = int32_t(size / 160);
  s.last_col = 80 - int32_t(s.folded.size());
  s.row_at = 0;
  for (s.row = 0; s.row < s.rows; ++s.row) {
    s.cell_at = s.row_at;
    for (s.col = 0; s.col <= s.last_col; ++s.col) {
      // With the window at 0, row 200 is the first one outside; LoadWindow moves the window to 200
      // and row_at becomes 0.
      if (s.restart || s.row - window_row >= 200 || s.row < window_row) {
        s.restart = false;
        if (!s.loaded) {
          s.loaded = true;
          BlackOut();
        }
        LoadWindow(buffer, s.row * 80, size, window_row);
        s.row_at = uint32_t(s.row - window_row) * 160;
        s.cell_at = s.row_at + uint32_t(s.col) * 2;
      }
      if (MatchesAt(s, s.cell_at)) ShowHit(s);
      else s.cell_at += 2;
    }
    s.row_at += 160;
  }
  KeyChar = 0;
  KeyScan = 0;
  return s.result;
}
