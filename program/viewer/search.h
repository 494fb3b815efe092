// Search: a string looked for row by row in the staged article, every hit shown highlighted with the
// section's name and the keys N and Esc; in every article of a menu; and in the four sections.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "program/bank/bank.h"
#include "pc/core/memory.h"

constexpr uint8_t kSearchNothing = 0, kSearchAborted = 27, kSearchShown = 255;
constexpr int kSearchMaxLength = 71;

// 0 becomes a space, a..z capitals; everything else stands for itself.
uint8_t FoldChar(uint8_t c);

// 0: nothing shown; 255: hits shown and passed with N; 27: left with Esc. KeyChar, KeyScan are 0
// afterwards; the palette may be black.
uint8_t SearchArticle(std::string_view text, pc::FarPtr buffer, uint32_t size, const SectionTable* section,
                      int32_t& window_row);

// The header of a hit at the byte offset into the staged article, centred in 80 characters.
std::string HitHeader(const SectionTable* section, uint32_t hit_byte);
// The top position of the view of a hit at hit_pos (row * 80).
int32_t HitTop(int32_t hit_pos, uint32_t size);

// The search box on screen rows 11..13 and its line input.
std::string SearchPrompt();
// Every article of the menu and its sub-menus, depth first, each sub-menu record once; false when the
// reader stopped the search.
bool SearchMenu(std::string_view text, const MenuRecord& menu);
// Options entry A: the prompt, then SearchMenu, then the screen black and the CRTC reset.
void SearchCurrentMenu(const MenuRecord& menu);
// The browser's search item: the prompt over the visible menu, then the four sections. False when the
// text was empty (the menu is redrawn without a fade).
bool SearchSections();
