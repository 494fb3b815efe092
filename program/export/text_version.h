// The text version of the issue: every menu screen, then every article, form and quiz page, each screen
// row one line, written to the name with ".TXT" in the current directory.
#pragma once
#include <cstdint>
#include <string>

#include "program/bank/bank.h"

// Writes the whole file with its progress line and size report; ends the program through Fatal on a
// read or write error. The file is made under a temporary name and takes the name only when it
// is complete, so a run that fails or is killed leaves the reader's earlier text version as it was.
void WriteTextVersion();

// The menus pass (every menu screen, each record once) and the items pass from the menu.
void ExportMenus(const MenuRecord& menu);
void ExportItems(const MenuRecord& menu);

// The progress line's text for done of total bytes: the bar of columns 18..42 and the percentage.
std::string ProgressLine(uint64_t done, uint64_t total);
// 1234567 as "1,234,567".
std::string ThousandsGroups(uint32_t value);
