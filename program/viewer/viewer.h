// The article viewer: a staged article shown in text mode and scrolled one scan line at a time through
// the CRT controller, a 200-row window of it kept in text video memory, the status line on the split
// screen, and the small text helpers the search, print and save dialogs share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "program/bank/bank.h"
#include "pc/core/memory.h"

// Text video memory plan of a viewing.
constexpr uint16_t kStatusLineAt = 0x0000;
constexpr uint16_t kWindowFirstHalfAt = 0x00A0;
constexpr uint16_t kWindowSecondHalfAt = 0x3F20;
constexpr uint16_t kWindowTailAt = 0x7DA0;  // a zero row below the window
constexpr uint16_t kHalfWindowBytes = 16000;
constexpr int32_t kHalfWindowRows = 100;
constexpr int32_t kPageCells = 1920;  // 24 rows of 80 cells
constexpr uint16_t kScreenBytes = 4000;

// The key the viewer read last: KeyChar upper-cased (a..z), 0 for an extended key whose code is KeyScan.
extern uint8_t KeyChar;
extern uint8_t KeyScan;
extern bool KeyEvent;  // a key came from the keyboard buffer; cleared by whoever acts on it
extern int16_t LastPercent;

// The effect the viewer plays at the trigger row (0: none); the browser loads it with the item.
extern uint16_t TriggerEffect;

// The viewer; returns when the reader leaves, with the palette faded out and the CRTC reset.
void ViewArticle(pc::FarPtr buffer, uint32_t size, const SectionTable* section, uint16_t trigger_row);

// Makes pos's row part of the window (pos in cells) and sets start address and preset row scan.
void ScrollTo(pc::FarPtr buffer, uint16_t scan, int32_t pos, uint32_t size, int32_t& window_row);
// The window part of ScrollTo, leaving the CRT controller and the palette alone.
void LoadWindow(pc::FarPtr buffer, int32_t pos, uint32_t size, int32_t& window_row);

// The status line's position in per cent; and the line itself, redrawn only when the figure moved.
int16_t StatusPercent(uint16_t scan, int32_t pos, uint32_t size);
void DrawStatusLine(uint16_t scan, int32_t pos, uint32_t size);

void ReadViewerKey();
void PollViewerKey();  // a left press is Enter, a right press F1
void PollHitKey();     // a left press is N, a right press Esc

// Video memory helpers; a cell is character (low byte) and attribute (high byte).
void FillCells(pc::FarPtr at, uint16_t count, uint16_t cell);
void WriteCells(pc::FarPtr at, std::string_view text, uint8_t attribute);
inline pc::FarPtr VideoAt(uint16_t offset) { return {offset, pc::kTextVideoSeg}; }
inline pc::FarPtr ScreenCell(int column, int row) {  // 1-based, on the unscrolled screen
  return VideoAt(uint16_t(((row - 1) * 80 + (column - 1)) * 2));
}

// 4000 bytes of video memory from the offset, kept in a heap block while a box covers them.
pc::FarPtr SaveScreen(uint16_t video_offset);
void RestoreScreen(pc::FarPtr block, uint16_t video_offset);

// Line input at the text cursor, echoed in the current text attribute; upper-cased (a..z).
std::string ReadLine(size_t max_length);

// The reader's key, waiting in virtual time: upper-cased (a..z); an extended key's code is read and
// dropped, giving 0.
uint8_t ReadUpperKey();
void DropWaitingKeys();
