// The text version of the issue: every menu screen, then every article, form and quiz page, each screen
// row one line, written to the name with ".TXT" in the current directory.
#pragma once
#include <cstdint>
#include <string>

#include "program/bank/bank.h"

// Writes the whole file with its progress line and size report; ends the program through Fatal on a
// read or write error.
void WriteTextVersion();

void ExportMenus(const MenuRecord& menu);
void ExportItems(const MenuRecord& menu);

// The progress line's text for done of total bytes: the bar of columns 18..42 and the percentage.
std::string ProgressLine(uint32_t done, uint32_t total);
// 1234567 as "1,234,567".
std::string ThousandsGroups(uint32_t value);
