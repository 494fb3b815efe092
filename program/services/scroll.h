// Smooth text scrolling through the CRT controller: the display start and the split screen.
#pragma once
#include <cstdint>

// Waits for 32 blanking intervals, then sets the start address (in character cells) and the preset row scan.
void SetScroll(uint16_t scan, uint16_t start);
void SplitOn();   // line compare 384: the bottom row shows video offset 0 (the status line)
void SplitOff();  // line compare 1023: no split
void ResetScroll();
