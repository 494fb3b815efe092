#include "program/bank/stage.h"

#include <string>

#include "program/bank/static_area.h"
#include "pc/core/interrupts.h"
#include "pc/runtime/runtime.h"
#include "program/common/state.h"

pc::FarPtr XmsDriver;
uint16_t TextStage = 0;
XmsMoveRecord MoveRecord;

namespace {

// Driver functions.
constexpr uint8_t kXmsQueryFree = 0x08;
constexpr uint8_t kXmsAllocate = 0x09;
constexpr uint8_t kXmsFree = 0x0A;
constexpr uint8_t kXmsMoveBlock = 0x0B;
constexpr uint8_t kXmsReallocate = 0x0F;

// The move structure as the driver reads it.
struct MoveField {
  uint16_t at;
  uint8_t bytes;
};
constexpr MoveField kMoveLength{0, 4};
constexpr MoveField kMoveSourceHandle{4, 2};
constexpr MoveField kMoveSourceOffset{6, 4};
constexpr MoveField kMoveDestHandle{10, 2};
constexpr MoveField kMoveDestOffset{12, 4};

pc::FarPtr static_area;
pc::rt::ExitProcedure SavedExitProc = nullptr;

// Without a driver there is nothing to call: the registers come back as a refusal (AX = 0).
void CallDriver(pc::Regs& regs) {
  if (XmsDriver.IsNull()) {
    regs.ax = 0;
    return;
  }
  pc::CallFar(XmsDriver, regs);
}

void PutField(uint8_t* at, MoveField field, uint32_t value) {
  for (uint8_t i = 0; i < field.bytes; ++i) at[field.at + i] = uint8_t(value >> (8 * i));
}

void XmsExit() {
  pc::rt::ExitProc = SavedExitProc;
  if (TextStage != 0) {
    XmsFree(TextStage);
    TextStage = 0;
  }
}

// The stage length a slice may use from stage_offset on, kept even as the driver wants it.
uint32_t InsideStage(uint32_t stage_offset, uint32_t length) {
  if (stage_offset >= kTextStageBytes) return 0;
  uint32_t room = kTextStageBytes - stage_offset;
  return (length < room ? length : room) & ~1u;
}

}  // namespace

void TakeStaticArea() { static_area = pc::rt::StaticAlloc(kStaticAreaSize); }

pc::FarPtr StaticAreaAt(uint16_t offset) {
  if (static_area.IsNull()) TakeStaticArea();
  return pc::FarPtr{uint16_t(static_area.off + offset), static_area.seg};
}

bool XmsPresent() {
  pc::Regs r;
  r.ax = 0x4300;
  pc::Int(0x2F, r);
  return r.al == 0x80;
}

void XmsEntry() {
  pc::Regs r;
  r.ax = 0x4310;
  pc::Int(0x2F, r);
  XmsDriver = pc::FarPtr{r.bx, r.es};
}

uint16_t XmsFreeKb() {
  pc::Regs r;
  r.ah = kXmsQueryFree;
  CallDriver(r);
  return r.dx;
}

// The driver leaves DX undefined when it refuses a block; taking it as a handle would later free or
// overwrite somebody else's memory, so a refusal leaves the caller with "none".
void XmsAlloc(uint16_t kb, uint16_t& handle) {
  pc::Regs r;
  r.ah = kXmsAllocate;
  r.dx = kb;
  CallDriver(r);
  handle = r.ax == 1 ? r.dx : 0;
}

bool XmsRealloc(uint16_t handle, uint16_t kb) {
  pc::Regs r;
  r.ah = kXmsReallocate;
  r.bx = kb;
  r.dx = handle;
  CallDriver(r);
  return r.ax == 1;
}

void XmsFree(uint16_t handle) {
  pc::Regs r;
  r.ah = kXmsFree;
  r.dx = handle;
  CallDriver(r);
}

// The sound module moves samples from its interrupt handler; it gets a structure of its own so it
// never rewrites one the main program is about to hand to the driver.
void XmsMove(const XmsMoveRecord& move) {
  pc::FarPtr at = StaticAreaAt(pc::InterruptDepth() > 0 ? kInterruptMoveAreaAt : kMoveAreaAt);
  uint8_t* bytes = pc::Ptr(at);
  PutField(bytes, kMoveLength, move.Length);
  PutField(bytes, kMoveSourceHandle, move.SourceHandle);
  PutField(bytes, kMoveSourceOffset, move.SourceOffset);
  PutField(bytes, kMoveDestHandle, move.DestHandle);
  PutField(bytes, kMoveDestOffset, move.DestOffset);
  pc::Regs r;
  r.ah = kXmsMoveBlock;
  r.ds = at.seg;
  r.si = at.off;
  CallDriver(r);
}

// Handle 0 names conventional memory by far pointer: without a stage a move "to the stage" would land
// on whatever the stage offset reads as, so nothing moves then.
void MoveToStage(pc::FarPtr buffer, uint32_t stage_offset, uint32_t length) {
  uint32_t inside = InsideStage(stage_offset, length);
  if (TextStage == 0 || inside == 0) return;
  MoveRecord.Length = inside;
  MoveRecord.SourceHandle = 0;
  MoveRecord.SourceOffset = FarOffset(buffer);
  MoveRecord.DestHandle = TextStage;
  MoveRecord.DestOffset = stage_offset;
  XmsMove();
}

void MoveFromStage(uint32_t stage_offset, pc::FarPtr buffer, uint32_t length) {
  uint32_t inside = TextStage == 0 ? 0 : InsideStage(stage_offset, length);
  if (inside > 0) {
    MoveRecord.Length = inside;
    MoveRecord.SourceHandle = TextStage;
    MoveRecord.SourceOffset = stage_offset;
    MoveRecord.DestHandle = 0;
    MoveRecord.DestOffset = FarOffset(buffer);
    XmsMove();
  }
  uint8_t* rest = pc::Ptr(buffer) + inside;
  for (uint32_t i = inside; i < length; ++i) *rest++ = 0;
}

void XmsInit() {
  TextStage = 0;
  XmsDriver = {};
  TakeStaticArea();
  SavedExitProc = pc::rt::ExitProc;
  pc::rt::ExitProc = XmsExit;
}

void AllocateTextStage() {
  if (!XmsPresent()) Fatal("This program requires XMS.");
  XmsEntry();
  uint16_t free_kb = XmsFreeKb();
  if (free_kb >= kTextStageKb) {
    XmsAlloc(kTextStageKb, TextStage);
    if (TextStage != 0) return;
    // Enough in total but not in one piece: what is missing is the difference to the largest block.
    pc::Regs r;
    r.ah = kXmsQueryFree;
    CallDriver(r);
    free_kb = r.ax < kTextStageKb ? r.ax : kTextStageKb - 1;
  }
  Fatal("This program requires " + std::to_string(kTextStageKb - free_kb) + " kb more XMS.");
}
