// Conventional memory that the data bank module names by far pointer: the driver reads its move
// structures from there, and DOS reads the small records into it.
#pragma once
#include <cstdint>

#include "pc/core/memory.h"

// Layout of the area.
constexpr uint16_t kMoveAreaAt = 0;            // 16 bytes: the main program's move structure
constexpr uint16_t kInterruptMoveAreaAt = 16;  // 16 bytes: a move made at interrupt time
constexpr uint16_t kRecordAreaAt = 32;         // a menu record, a bank string, a section number
constexpr uint16_t kRecordAreaSize = 1312;
constexpr uint32_t kStaticAreaSize = kRecordAreaAt + kRecordAreaSize;

// Taken by the module's start-up step (XmsInit); taken then at the latest on first use.
void TakeStaticArea();
pc::FarPtr StaticAreaAt(uint16_t offset);
