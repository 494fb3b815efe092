// Extended memory: the thin layer over the XMS driver, the text stage that holds the item being shown,
// and the three DOS memory calls behind WorkBuffer and the memory reports.
#pragma once
#include <cstdint>

#include "pc/core/memory.h"

// The text stage is this many KB; every text item of the bank (expanded, plus its blank row) fits in it.
constexpr uint16_t kTextStageKb = 313;
constexpr uint32_t kTextStageBytes = uint32_t(kTextStageKb) * 1024;

extern pc::FarPtr XmsDriver;  // the driver's entry point, from XmsEntry
extern uint16_t TextStage;    // XMS handle of the stage; 0: none

// The driver's extended memory move structure. For handle 0 the offset is a real-mode far pointer
// (offset word low, segment word high): see FarOffset.
struct XmsMoveRecord {
  uint32_t Length = 0;  // even
  uint16_t SourceHandle = 0;
  uint32_t SourceOffset = 0;
  uint16_t DestHandle = 0;
  uint32_t DestOffset = 0;
};
// Shared by the text readers, the viewer and print/save; main program only.
extern XmsMoveRecord MoveRecord;

constexpr uint32_t FarOffset(pc::FarPtr p) { return uint32_t(p.seg) << 16 | p.off; }

// Each is one driver call; only XmsAlloc looks at the driver's result (a refused block gives handle 0).
bool XmsPresent();
void XmsEntry();
uint16_t XmsFreeKb();  // total free extended memory, not the largest block
void XmsAlloc(uint16_t kb, uint16_t& handle);
bool XmsRealloc(uint16_t handle, uint16_t kb);
void XmsFree(uint16_t handle);
void XmsMove(const XmsMoveRecord& move);
inline void XmsMove() { XmsMove(MoveRecord); }

// Slices between conventional memory and the stage, through MoveRecord. Both keep inside the stage:
// a slice running past its end moves only the part inside (the rest of a fetch reads as zeros).
void MoveToStage(pc::FarPtr buffer, uint32_t stage_offset, uint32_t length);
void MoveFromStage(uint32_t stage_offset, pc::FarPtr buffer, uint32_t length);

// Start-up step of the module: no stage yet, and the exit procedure that frees it installed.
void XmsInit();
// The start-up check: ends the program through Fatal without a driver or with too little free XMS;
// otherwise allocates the stage.
void AllocateTextStage();
