// ViewArticle: the article on screen, its main loop of held keys and mouse motion, the search box and
// the options call.
#include "program/services/mouse.h"
#include "program/display/display.h"
#include "pc/runtime/console.h"
#include "pc/runtime/place_note.h"
#include "program/common/place.h"
#include "program/common/state.h"
#include "program/viewer/motion.h"
#include "program/services/fade.h"
#include "program/services/scroll.h"
#include "program/viewer/search.h"
#include "program/bank/settings.h"
#include "program/viewer/print_save.h"
#include "program/viewer/viewer.h"
#include "program/options/options.h"

namespace {

// Runs one viewing of an article: ViewArticle sets up the global view, brings up the screen and
// loops until Enter or Esc. Each pass redisplays and polls a key, lets MotionChecks move the
// position, and then acts on KeyChar and KeyScan. The view is global because Redisplay is handed
// to the motion code as a plain function pointer. SearchBox and OptionsCall draw over the screen,
// so they restore it, force the status line and clear the key before returning.
constexpr uint8_t kEnter = 13, kEsc = 27, kF1 = 0x3B;
constexpr int kSearchLength = 71;

struct Viewing {
  pc::FarPtr buffer;
  uint32_t size = 0;
  const SectionTable* section = nullptr;
  int32_t window_row = 0;
  ViewMotion motion;
};
Viewing view;

void Redisplay() {
  ScrollTo(view.buffer, view.motion.scan, view.motion.pos, view.size, view.window_row);
  DrawStatusLine(view.motion.scan, view.motion.pos, view.size);
  PlaceViewedAt(view.motion.pos / 80, view.motion.scan);
  PollViewerKey();
}

void SearchBox() {
  SplitOff();
  // Video row of the top screen row, with the status line as row 0. With row 150 on top and the
  // window at 100, v is 51, the saved block starts at 8160 and the cursor goes to row 64, counted
  // from the start of video memory.
  int32_t v = view.motion.pos / 80 - view.window_row + 1;
  uint16_t at = uint16_t(v * 160);
  pc::FarPtr block = SaveScreen(at);
  FillCells(VideoAt(uint16_t(at + 11 * 160)), 80, 0x07C4);
  FillCells(VideoAt(uint16_t(at + 12 * 160)), 80, 0x0720);
  WriteCells(VideoAt(uint16_t(at + 12 * 160)), "Search: ", 0x0F);
  FillCells(VideoAt(uint16_t(at + 13 * 160)), 80, 0x07C4);
  pc::con::TextAttr = 0x07;
  ShowCursor();
  pc::con::GotoXY(9, int(v) + 13);
  std::string text = ReadLine(kSearchLength);
  HideCursor();
  RestoreScreen(block, at);
  if (!text.empty()) SearchArticle(text, view.buffer, view.size, view.section, view.window_row);
  // DrawStatusLine skips an unchanged percentage, but the header of a hit may have replaced the
  // line; -1 makes it draw.
  LastPercent = -1;
  Redisplay();
  SplitOn();
  SetPalette(WorkPalette);
  // Cleared last, so that neither the S nor a key polled by Redisplay reaches the remaining checks
  // of the main loop's pass.
  KeyChar = 0;
  KeyScan = 0;
}

void OptionsCall() {
  // Covers the status line and the first 24 rows of the window, the same 4000 bytes that
  // SaveArticle clears.
  pc::FarPtr block = SaveScreen(0);
  FadeAndWait(-4, DropWaitingKeys);
  ResetScroll();
  MouseCentre();
  ArticleActions actions{PrintArticle, SaveArticle};
  pc::rt::HoldRestarts(true);  // what the reader chooses is written as the options menu is left
  if (view.size == 0) OptionsMenu(pc::FarPtr{}, 0, actions);
  else OptionsMenu(view.buffer, view.size, actions);
  pc::rt::HoldRestarts(false);
  SplitOn();
  LastPercent = -1;
  Redisplay();
  RestoreScreen(block, 0);
  FadeAndWait(2);
  // The tick that ends the fade comes while its last step is shown: the page is read in full colour.
  SetBrightness(64);
  KeyChar = 0;
  KeyScan = 0;
}

}  // namespace

void ViewArticle(pc::FarPtr buffer, uint32_t size, const SectionTable* section, uint16_t trigger_row) {
  pc::con::Window(1, 1, 80, pc::con::kMaxRows);
  view = Viewing{};
  view.buffer = buffer;
  view.size = size;
  view.section = section;
  view.motion.last = int32_t(size / 160) * 80 - kPageCells;
  view.motion.trigger = true;
  view.motion.redisplay = Redisplay;
  TriggerRow = trigger_row;
  LastPercent = -1;
  // A restart brings the reader back to the row they had reached, at once.
  int32_t resume_row = 0;
  uint16_t resume_scan = 0;
  bool resumed = ResumeArticleAt(resume_row, resume_scan);
  if (resumed) {
    // motion.last is negative for fewer than 24 rows. On the last page the scan lines are dropped:
    // row 290 of 300 resumes at position 22080 with scan 0.
    int32_t last = view.motion.last > 0 ? view.motion.last : 0;
    view.motion.pos = resume_row * 80 < last ? resume_row * 80 : last;
    view.motion.scan = view.motion.pos < last ? resume_scan : 0;
  }

  SplitOn();
  Redisplay();
  if (resumed) {
    FadeLevel = 64;
    FadeStep = 0;
    SetBrightness(64);
    ResumeArrived();
  } else {
    FadeLevel = 2;
    FadeStep = 2;
    int16_t v;
    do {
      v = FadeLevel;
      SetBrightness(uint8_t(v));
      // Keys pressed in the first half of the fade are thrown away; later ones stay waiting for
      // the main loop.
      if (v < 32) DropWaitingKeys();
    } while (v < 64);
  }
  KeyChar = 0;
  KeyScan = 0;
  MouseClear();
  KeyEvent = false;

  while (true) {
    Redisplay();
    MotionChecks(view.motion);
    if (KeyChar == 'S') SearchBox();
    if (!OptionsLocked && KeyChar == 0 && KeyScan == kF1) OptionsCall();
    if (KeyChar == kEnter || KeyChar == kEsc) break;
  }
  FadeAndWait(-4, DropWaitingKeys);
  ResetScroll();
  MouseCentre();
}
