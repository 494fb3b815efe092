// ElapsedClock: the time since start-up, on row 1 of the text screen as [hh:mm:ss].
#pragma once
#include <array>
#include <cstdint>

constexpr uint32_t kTicksPerDay = 1573040;  // the BIOS tick count of one day

// Seconds since start-up for a BIOS tick count, across midnight.
uint32_t ElapsedSeconds(uint32_t bios_ticks, uint32_t start_ticks);
// The ten cells (character, attribute) for columns 69..78.
std::array<uint8_t, 20> ClockCells(uint32_t seconds);
// Reads the BIOS tick count and writes the clock into text video memory.
void DrawElapsedClock();
