// The reader's place, kept as the reader moves so that a host restarting the program on new data can
// bring the reader back to it: the item highlighted on each menu from the root down, whether the last one
// is open, and an open article's top row. A start given such a note walks back to it without fades,
// start-up scenes or before-pictures, so the reader sees the new data where the old stood.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ReaderPlace {
  std::vector<int> items;  // item numbers, root first; every one but the last is an open sub-menu
  bool open = false;       // the last item is running (an article, a form)
  char picture = 0;        // ...or shows its picture before ('b') or after ('a') it
  int32_t row = 0;         // an open article's top row
  uint16_t scan = 0;       // and its scan line
};

// "2/5" (item 5 highlighted in the sub-menu that item 2 of the root opens), "2/5+" (item 5 open),
// "2/5+@120.3" (at row 120, scan line 3), "2/5+b" (its picture before shown). Nothing when the text is no
// note.
std::string PlaceNote(const ReaderPlace& place);
std::optional<ReaderPlace> ParsePlaceNote(std::string_view note);

// At start-up: no place yet, and the note this start was given, if any.
void PlaceInit();

// The browser and the viewer tell where the reader goes.
void PlaceMenuEntered();
void PlaceMenuLeft();
void PlaceHighlighted(int item);
void PlaceItemOpened();
void PlaceItemClosed();
void PlaceViewedAt(int32_t row, uint16_t scan);
void PlacePicture(char which);  // 'b', 'a', or 0 when the picture is left

// Walking back to the place the start was given. Resuming() is true until the walk ends.
bool Resuming();
// The item to highlight on the menu being entered now (0: none given).
int ResumeItemHere();
// Whether that item is to be opened: it leads deeper, or the reader had it open.
bool ResumeOpensHere();
// Whether the reader had gone on into what that item opens (a sub-menu's own items).
bool ResumeGoesDeeperHere();
// The picture of that item the reader was looking at ('b' before it, 'a' after it), or 0.
char ResumePictureHere();
// An article opening during the walk starts at the row the reader had reached.
bool ResumeArticleAt(int32_t& row, uint16_t& scan);
// The walk ends here: the reader stands where the note said, or as near as the data allows.
void ResumeArrived();
