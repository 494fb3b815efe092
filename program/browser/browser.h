// The issue browser: the recursive menu loop and its visited marks.
#pragma once
#include <cstdint>

#include "program/bank/bank.h"
#include "pc/core/memory.h"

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
