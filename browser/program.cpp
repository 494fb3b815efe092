#include "browser/program.h"

#include <cstring>

#include "bank/bank.h"
#include "browser/browser.h"
#include "display/display.h"
#include "pc/interrupts.h"
#include "pc/runtime/files.h"
#include "pc/runtime/runtime.h"
#include "shell/shell.h"

namespace {

constexpr uint32_t kChunk = 64000;
constexpr uint16_t kBiosVideoMode = 0x49;

// The name, an empty command tail and the execute call's parameter block, where DOS can see them:
//   +0   the name, ASCIIZ
//   +32  command tail: count 0, CR
//   +48  parameter block: environment 0 (ours), tail far pointer, two FCB pointers
struct ExecArea {
  pc::FarPtr base;
  pc::FarPtr At(uint16_t offset) const { return pc::FarPtr{uint16_t(base.off + offset), base.seg}; }
};

ExecArea Area() {
  static ExecArea area{pc::rt::StaticAlloc(80)};
  if (area.base.IsNull()) Fatal("File Write Error");
  uint8_t* p = pc::Ptr(area.base);
  std::memset(p, 0, 80);
  std::memcpy(p, kTempProgramName, sizeof kTempProgramName);
  p[32] = 0;
  p[33] = '\r';
  pc::FarPtr tail = area.At(32);
  p[50] = uint8_t(tail.off);
  p[51] = uint8_t(tail.off >> 8);
  p[52] = uint8_t(tail.seg);
  p[53] = uint8_t(tail.seg >> 8);
  return area;
}

// Create new (5Bh) rather than create: whatever still stands under the name after it was removed (a
// link, another user's file) makes the call fail instead of being written through.
bool CreateExclusive(const ExecArea& area, pc::rt::File& file) {
  pc::Regs r;
  r.ah = 0x5B;
  r.cx = 0;
  r.ds = area.base.seg;
  r.dx = area.base.off;
  pc::Int(0x21, r);
  if (r.cf) return false;
  file.handle = r.ax;
  return true;
}

void Execute(const ExecArea& area) {
  pc::Regs r;
  r.ax = 0x4B00;
  r.ds = area.base.seg;
  r.dx = area.base.off;
  pc::FarPtr block = area.At(48);
  r.es = block.seg;
  r.bx = block.off;
  pc::Int(0x21, r);
}

// A stop half-way leaves no scratch file behind.
[[noreturn]] void WriteFailed(pc::rt::File& file) {
  if (file.IsOpen()) pc::rt::Close(file);
  pc::rt::Erase(kTempProgramName);
  Fatal("File Write Error");
}

}  // namespace

void RunProgram(uint32_t size) {
  ExecArea area = Area();
  pc::rt::SetFileAttributes(kTempProgramName, 0);
  pc::rt::Erase(kTempProgramName);
  pc::rt::File file;
  if (!CreateExclusive(area, file)) Fatal("File Write Error");
  for (uint32_t remaining = size; remaining > 0;) {
    uint16_t chunk = uint16_t(remaining > kChunk ? kChunk : remaining);
    uint16_t got = 0;
    if (!pc::rt::BlockRead(ProgramFile, WorkBuffer, chunk, &got) || got != chunk) {
      pc::rt::Close(file);
      pc::rt::Erase(kTempProgramName);
      Fatal("File Read Error");
    }
    Unscramble(WorkBuffer, chunk);
    uint16_t done = 0;
    if (!pc::rt::BlockWrite(file, WorkBuffer, chunk, &done) || done != chunk) WriteFailed(file);
    remaining -= chunk;
  }
  if (!pc::rt::Close(file)) WriteFailed(file);
  ShowCursor();
  // What the child made of it is its own business: one that could not start changes nothing here.
  Execute(area);
  if (pc::Peek8(pc::kBiosDataSeg, kBiosVideoMode) != 3) SetTextMode();
  PrepareTextDisplay();
  if (!pc::rt::Erase(kTempProgramName)) Fatal("File Write Error");
}
