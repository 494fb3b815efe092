// The options menu: seven settings, four commands, the level meters and the tune that is playing.
#pragma once
#include <array>
#include <cstdint>

#include "program/bank/issue_layout.h"
#include "pc/core/memory.h"

constexpr int kOptionEntries = 11;
extern std::array<bool, kOptionEntries + 1> EntryEnabled;  // entries 1..11
extern int Selection;                                      // the selected entry, kept between calls

// Called by the viewer with the staged article (buffer, size) or (nil, 0), and what its print and save
// entries run.
using ArticleAction = void (*)(pc::FarPtr buffer, uint32_t size);
struct ArticleActions {
  ArticleAction print = nullptr;
  ArticleAction save = nullptr;
};
void OptionsMenu(pc::FarPtr buffer, uint32_t size, ArticleActions actions);
// Called by the browser with its current menu, which the search entry hands to search.
using MenuSearch = void (*)(const bank::MenuRecord& menu);
void OptionsMenu(const bank::MenuRecord& menu, MenuSearch search);

void EnableAllOptions();
void DrawLevelMeters(const std::array<uint8_t, 9>& levels);
void ClearLevelMeters();

// The stored options screen, 80x25 cells of (character, attribute).
constexpr int kOptionsScreenBytes = 4000;
const std::array<uint8_t, kOptionsScreenBytes>& OptionsScreen();

// The movements of the menu's selection, as the keys make them.
enum class OptionsMove { kHome, kEnd, kUp, kDown };
int MoveOptionSelection(int selection, OptionsMove move, const std::array<bool, kOptionEntries + 1>& enabled);

// ClickEntry's hit test: the entry a left press at the driver's (x, y) opens, or 0.
int OptionEntryAt(uint16_t press_x, uint16_t press_y);
