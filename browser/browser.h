// The issue browser: the recursive menu loop, its visited marks, and the text screen set-up every
// return to text mode needs.
#pragma once
#include <cstdint>

#include "bank/bank.h"
#include "pc/memory.h"

// The effect the viewer plays at the item's trigger row (0: none).
extern uint16_t TriggerEffect;

// A VisitTable: 32 entries of 5 bytes, for item n at 5 * (n - 1): the visited flag, then a far pointer
// (offset, segment) to the table of the sub-menu item n opens, null until it is first opened. Tables
// are never freed, so the marks last for the whole run.
constexpr uint16_t kVisitTableBytes = 160;
pc::FarPtr NewVisitTable();  // zeroed
bool Visited(pc::FarPtr table, int item);
void MarkVisited(pc::FarPtr table, int item);
pc::FarPtr SubMenuTable(pc::FarPtr table, int item);  // allocated the first time

// Shows the menu and runs its items until the reader leaves it; returns with the palette black.
void BrowseMenu(const MenuRecord& menu, pc::FarPtr visits);

// After any mode change: the text palette, the text font, the cursor hidden, the scroll reset.
void PrepareTextDisplay();
