#include "program/browser/program.h"

#include <cstring>

#include "program/bank/bank.h"
#include "program/display/display.h"
#include "pc/firmware/dos/programs.h"
#include "pc/core/interrupts.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"
#include "program/services/text_display.h"
#include "program/common/state.h"

namespace {

constexpr uint32_t kChunk = 64000;
constexpr uint16_t kBiosVideoMode = 0x49;

// The name, an empty command tail and the execute call's parameter block, where DOS can see them:
//   +0   the name, ASCIIZ: empty on the way in (the platform's scratch folder), the full name back
//   +128 command tail: count 0, CR
//   +144 parameter block: environment 0 (ours), tail far pointer, two FCB pointers
constexpr uint16_t kTail = 128, kBlock = 144, kAreaSize = 160;
struct ExecArea {
  pc::FarPtr base;
  pc::FarPtr At(uint16_t offset) const { return pc::FarPtr{uint16_t(base.off + offset), base.seg}; }
};

ExecArea Area() {
  static ExecArea area{pc::rt::StaticAlloc(kAreaSize)};
  if (area.base.IsNull()) Fatal("File Write Error");
  uint8_t* p = pc::Ptr(area.base);
  std::memset(p, 0, kAreaSize);
  p[kTail] = 0;
  p[kTail + 1] = '\r';
  pc::FarPtr tail = area.At(kTail);
  p[kBlock + 2] = uint8_t(tail.off);
  p[kBlock + 3] = uint8_t(tail.off >> 8);
  p[kBlock + 4] = uint8_t(tail.seg);
  p[kBlock + 5] = uint8_t(tail.seg >> 8);
  return area;
}

// Create temporary file (5Ah): a fresh name in the platform's own scratch folder, never a fixed name
// among the reader's files.
bool CreateScratch(const ExecArea& area, pc::rt::File& file) {
  pc::Regs r;
  r.ah = 0x5A;
  r.cx = 0;
  r.ds = area.base.seg;
  r.dx = area.base.off;
  pc::Int(0x21, r);
  if (r.cf) return false;
  file.handle = r.ax;
  return true;
}

std::string ScratchName(const ExecArea& area) { return reinterpret_cast<const char*>(pc::Ptr(area.base)); }

void Execute(const ExecArea& area) {
  pc::Regs r;
  r.ax = 0x4B00;
  r.ds = area.base.seg;
  r.dx = area.base.off;
  pc::FarPtr block = area.At(kBlock);
  r.es = block.seg;
  r.bx = block.off;
  pc::Int(0x21, r);
}

}  // namespace

void RunProgram(uint32_t size, const std::string& label) {
  ExecArea area = Area();
  pc::rt::File file;
  // No scratch file to be had is a program that cannot start: the magazine goes on.
  if (!CreateScratch(area, file)) return;
  std::string name = ScratchName(area);
  for (uint32_t remaining = size; remaining > 0;) {
    uint16_t chunk = uint16_t(remaining > kChunk ? kChunk : remaining);
    uint16_t got = 0;
    if (!pc::rt::BlockRead(ProgramFile, WorkBuffer, chunk, &got) || got != chunk) {
      pc::rt::Close(file);
      pc::rt::Erase(name);
      Fatal("File Read Error");
    }
    Unscramble(WorkBuffer, chunk);
    uint16_t done = 0;
    if (!pc::rt::BlockWrite(file, WorkBuffer, chunk, &done) || done != chunk) {
      pc::rt::Close(file);
      pc::rt::Erase(name);
      return;
    }
    remaining -= chunk;
  }
  if (!pc::rt::Close(file)) {
    pc::rt::Erase(name);
    return;
  }
  ShowCursor();
  // What the child made of it, or the reader's refusal, is its own business: a program that did not
  // start changes nothing here.
  pc::dos::NameNextProgram(label);
  Execute(area);
  if (pc::Peek8(pc::kBiosDataSeg, kBiosVideoMode) != 3) SetTextMode();
  PrepareTextDisplay();
  pc::rt::Erase(name);
}
