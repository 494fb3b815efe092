// The heap: paragraph-aligned blocks between the static data and the end of the program's block,
// with a free list that merges neighbours, so MaxAvail is the largest block GetMem can give.
#include <algorithm>
#include <iterator>
#include <map>

#include "pc/firmware/dos/dos.h"
#include "pc/core/interrupts.h"
#include "pc/runtime/heap.h"
#include "pc/runtime/runtime.h"

namespace pc::rt {
namespace {
constexpr uint16_t kPspTop = 0x02;
// Freeing what was never given (or freeing twice) is the run-time error "Invalid pointer operation".
constexpr int kInvalidPointerOperation = 204;

struct Heap {
  uint16_t static_next = 0;  // next free paragraph of the static data
  uint16_t static_end = 0;
  uint16_t start = 0;                        // first heap paragraph
  uint16_t end = 0;                          // first paragraph beyond
  std::map<uint16_t, uint32_t> free_blocks;  // segment → paragraphs
};
Heap heap;

uint32_t Paragraphs(uint32_t bytes) { return (bytes + 15) / 16; }
}  // namespace

namespace detail {
void StartHeap() {
  Regs r;
  r.ah = 0x62;
  Int(0x21, r);
  uint16_t psp = r.bx;
  uint16_t top = Peek16(psp, kPspTop);
  uint32_t static_start = uint32_t(psp) + dos::kPspParagraphs;
  heap = Heap{};
  heap.static_next = uint16_t(std::min<uint32_t>(static_start, top));
  heap.static_end = uint16_t(std::min<uint32_t>(static_start + dos::kStaticParagraphs, top));
  heap.start = heap.static_end;
  heap.end = top;
  if (heap.end > heap.start) heap.free_blocks[heap.start] = uint32_t(heap.end - heap.start);
}
}  // namespace detail

FarPtr GetMem(uint32_t bytes) {
  uint32_t need = Paragraphs(bytes);
  if (need == 0) return {};
  for (auto it = heap.free_blocks.begin(); it != heap.free_blocks.end(); ++it) {
    if (it->second < need) continue;
    uint16_t segment = it->first;
    uint32_t rest = it->second - need;
    heap.free_blocks.erase(it);
    if (rest) heap.free_blocks[uint16_t(segment + need)] = rest;
    return FarPtr{0, segment};
  }
  return {};
}

void FreeMem(FarPtr block, uint32_t bytes) {
  uint32_t count = Paragraphs(bytes);
  if (count == 0) return;
  uint32_t first = block.Linear();
  if (first % 16 != 0) Halt(kInvalidPointerOperation);
  first /= 16;
  uint32_t last = first + count;  // one beyond
  if (first < heap.start || last > heap.end) Halt(kInvalidPointerOperation);
  auto next = heap.free_blocks.lower_bound(uint16_t(first));
  if (next != heap.free_blocks.end() && next->first < last) Halt(kInvalidPointerOperation);
  if (next != heap.free_blocks.begin()) {
    auto previous = std::prev(next);
    if (previous->first + previous->second > first) Halt(kInvalidPointerOperation);
    if (previous->first + previous->second == first) {
      previous->second += count;
      if (next != heap.free_blocks.end() && next->first == last) {
        previous->second += next->second;
        heap.free_blocks.erase(next);
      }
      return;
    }
  }
  if (next != heap.free_blocks.end() && next->first == last) {
    count += next->second;
    heap.free_blocks.erase(next);
  }
  heap.free_blocks[uint16_t(first)] = count;
}

uint32_t MaxAvail() {
  uint32_t largest = 0;
  for (const auto& [segment, paragraphs] : heap.free_blocks) largest = std::max(largest, paragraphs);
  return largest * 16;
}

uint32_t MemAvail() {
  uint32_t total = 0;
  for (const auto& [segment, paragraphs] : heap.free_blocks) total += paragraphs;
  return total * 16;
}

FarPtr StaticAlloc(uint32_t bytes) {
  uint32_t need = std::max<uint32_t>(Paragraphs(bytes), 1);
  if (uint32_t(heap.static_next) + need <= heap.static_end) {
    FarPtr p{0, heap.static_next};
    heap.static_next = uint16_t(heap.static_next + need);
    return p;
  }
  // Past the static data the block comes from the heap, for good.
  return GetMem(bytes);
}

}  // namespace pc::rt
