#include "program/sound/samples.h"

#include <algorithm>

#include "program/bank/stage.h"
#include "pc/core/memory.h"
#include "pc/runtime/runtime.h"

bool PoolMode = false;
uint16_t SamplePool = 0;
uint32_t PoolFillOffset = 0;

namespace {

constexpr uint16_t kCopyBytes = 2048;
pc::FarPtr CopyBuffer;
XmsMoveRecord LoadMove;  // not the one the interrupt-time fetch uses

uint16_t KbFor(uint32_t bytes) { return uint16_t(std::min<uint32_t>((bytes + 1023) / 1024, 0xFFFF)); }

pc::FarPtr RecordAddress(const SampleHandle* sample) {
  uint32_t linear = uint32_t(reinterpret_cast<const uint8_t*>(sample) - pc::Mem());
  return pc::FarPtr{uint16_t(linear & 15), uint16_t(linear >> 4)};
}

}  // namespace

void CreateSamplePool() {
  PoolMode = true;
  PoolFillOffset = 0;
  XmsAlloc(0, SamplePool);
}

void FreeSamplePool() {
  if (!PoolMode) return;
  XmsFree(SamplePool);
  SamplePool = 0;
  PoolMode = false;
}

void LoadSample(pc::rt::File& file, SampleHandle*& sample, uint32_t length) {
  pc::FarPtr record = pc::rt::GetMem(sizeof(SampleHandle));
  sample = reinterpret_cast<SampleHandle*>(pc::Ptr(record));
  sample->length = length;
  if (PoolMode) {
    sample->offset = PoolFillOffset;
    sample->handle = SamplePool;
    PoolFillOffset += length;
    // Moves are even, so a sample at an odd offset is written and fetched up to one byte past its end:
    // the pool holds that byte too, or the move past a kilobyte's end is refused and its chunk lost.
    XmsRealloc(SamplePool, KbFor(PoolFillOffset + 1));
  } else {
    sample->offset = 0;
    XmsAlloc(KbFor(length), sample->handle);
  }
  if (CopyBuffer.IsNull()) CopyBuffer = pc::rt::StaticAlloc(kCopyBytes + 2);
  uint32_t remaining = length;
  uint32_t destination = sample->offset;
  while (remaining > 0) {
    uint16_t chunk = uint16_t(std::min<uint32_t>(remaining, kCopyBytes));
    if (!pc::rt::BlockRead(file, CopyBuffer, chunk, nullptr)) pc::rt::Halt(1);
    // Moves are even: an odd chunk carries one byte more, which the next chunk or sample overwrites.
    uint32_t even = (chunk + 1u) & ~1u;
    LoadMove = {even, 0, FarOffset(CopyBuffer), sample->handle, destination};
    XmsMove(LoadMove);
    destination += even;
    remaining = remaining > even ? remaining - even : 0;
  }
}

void FreeSample(SampleHandle*& sample) {
  if (sample == nullptr) return;
  if (!PoolMode) XmsFree(sample->handle);
  pc::rt::FreeMem(RecordAddress(sample), sizeof(SampleHandle));
  sample = nullptr;
}
