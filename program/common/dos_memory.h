// Conventional memory from DOS (INT 21h 48h/49h), as every module that needs a block of its own asks.
#pragma once
#include <cstdint>

#include "pc/core/memory.h"

uint16_t DosMaxFree();                     // largest free block, in paragraphs
pc::FarPtr DosAlloc(uint16_t paragraphs);  // segment:0, or null when DOS refuses
bool DosFree(pc::FarPtr block);
