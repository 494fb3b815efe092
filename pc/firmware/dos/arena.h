// The chain of memory control blocks behind INT 21h 48h, 49h and 4Ah.
#pragma once
#include <cstdint>

namespace pc::dos::arena {

// One free block from base_seg (its control block) to top_seg (the first paragraph beyond).
void Build(uint16_t base_seg, uint16_t top_seg);

// Each returns 0 or a DOS error code: 7 (control blocks destroyed), 8 (insufficient memory),
// 9 (invalid block). On error 8, *largest gets the largest size that could have been given.
uint16_t Allocate(uint16_t paragraphs, uint16_t owner, uint16_t* segment, uint16_t* largest);
uint16_t Free(uint16_t segment);
uint16_t Resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest);

void SetOwner(uint16_t segment, uint16_t owner, const char* name);
uint16_t SizeOf(uint16_t segment);  // paragraphs of an allocated block

}  // namespace pc::dos::arena
