// The twelve text fonts of the options menu: stored plain in the bank, 4096 bytes each (256 shapes of
// 16 scan lines, bit 7 leftmost), read into FontBuffer and loaded into the character generator.
#pragma once
#include <cstdint>
#include <string_view>

#include "pc/core/memory.h"
#include "program/bank/settings.h"

constexpr uint16_t kFontBytes = 4096;

extern pc::FarPtr FontBuffer;  // the font read last

// The font table: the names the options menu shows, in index order.
std::string_view FontName(int index);

void AllocateFontBuffer();
// FontBuffer := font TextFont from the bank; "File Read Error" when it cannot be read.
void LoadTextFont();
// The font in FontBuffer into the character generator (characters 0..254), then the cursor hidden.
void SetTextFont();
