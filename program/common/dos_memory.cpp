/*
 * Wraps the DOS memory calls, with a segment alone naming a block.
 */
#include "program/common/dos_memory.h"

#include "pc/core/interrupts.h"

uint16_t DosMaxFree() {
  pc::Regs r;
  r.ah = 0x48;
  // Too large to grant, so DOS fails and returns the largest size in BX.
  r.bx = 0xFFFF;
  pc::Int(0x21, r);
  return r.bx;
}

pc::FarPtr DosAlloc(uint16_t paragraphs) {
  pc::Regs r;
  r.ah = 0x48;
  r.bx = paragraphs;
  pc::Int(0x21, r);
  if (r.cf) return {};
  return pc::FarPtr{0, r.ax};
}

bool DosFree(pc::FarPtr block) {
  pc::Regs r;
  r.ah = 0x49;
  r.es = block.seg;
  pc::Int(0x21, r);
  return !r.cf;
}
