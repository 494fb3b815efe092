#include "pc/core/memory.h"

#include <algorithm>

#include "pc/host/guarded_memory.h"

namespace pc {
namespace {
// Page aligned, so that a device may have the host guard the pages of its window (pc/host/guarded_memory.h).
uint8_t* Space() {
  static uint8_t* space = static_cast<uint8_t*>(host::AllocatePages(kAddressSpace));
  return space;
}
}  // namespace

VideoWriter video_writer = nullptr;

uint8_t* Mem() { return Space(); }
void ClearMemory() { std::fill(Space(), Space() + kAddressSpace, uint8_t{0}); }
VideoRunWriter video_run_writer = nullptr;
VideoFiller video_filler = nullptr;
VideoHold video_hold = nullptr;
void SetVideoHold(VideoHold hold) { video_hold = hold; }
void SetVideoWriter(VideoWriter writer, VideoRunWriter run_writer, VideoFiller filler) {
  video_writer = writer;
  video_run_writer = run_writer;
  video_filler = filler;
}

}  // namespace pc
