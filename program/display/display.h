// The VGA video services: presence test, modes, the text cursor, retrace waits, palette writes and fades,
// and drawing and copies on 320x200 pages of one byte a pixel. No operation reports an error; each clips
// only where its comment says so, and what it does not clip the caller keeps inside the page.
#pragma once
#include <array>
#include <cstdint>

#include "pc/core/memory.h"

// A page is 64000 bytes, 320 a row, at offset 0 of its segment; the screen in mode 13h is at A000h.
constexpr int kPageWidth = 320;
constexpr int kPageHeight = 200;
constexpr uint16_t kPageBytes = 64000;
constexpr uint16_t kScreenSegment = 0xA000;

using Palette = std::array<uint8_t, 768>;  // 256 x (red, green, blue), 0..63 each

extern uint16_t DrawSegment;  // the page drawing goes to; the copies set it back to the screen
extern Palette WorkPalette;   // the colours FadeIn and SetBrightness scale from; neither changes it
extern uint16_t CrtcPort;     // the CRT controller's index port; its data port is the next one

// A cell of the colour text screen at column and row (1-based): its character byte, the attribute after it.
inline uint8_t* TextCellAt(int column, int row) {
  return pc::Ptr(pc::FarPtr{uint16_t(((row - 1) * 80 + (column - 1)) * 2), pc::kTextVideoSeg});
}

// Start-up step: CrtcPort from the BIOS data area, drawing on the screen.
void DisplayInit();

bool VgaPresent();
void SetGraphicsMode();
void SetTextMode();
void ShowCursor();
void HideCursor();

// The time-passing waits: to the start of the next vertical retrace, and to the start of the next
// blanking interval (about one scan line).
void WaitRetrace();
void WaitDisplay();
void WaitDisplays(int count);  // that many WaitDisplay calls in a row (none for a count below 1)

// Palette writes; all but SetDacBlock wait for the start of a vertical retrace first.
void SetPalette(const uint8_t* palette);
inline void SetPalette(const Palette& palette) { SetPalette(palette.data()); }
inline void SetPalette(pc::FarPtr palette) { SetPalette(pc::Ptr(palette)); }
void FillPalette(uint8_t level);
void BlackOut();
void FadeIn();                      // black to WorkPalette in 63 frames
void SetBrightness(uint8_t level);  // WorkPalette * level / 64, once
void SetDacBlock(uint8_t first, uint16_t count, const uint8_t* rgb);
inline void SetDacBlock(uint8_t first, uint16_t count, pc::FarPtr rgb) { SetDacBlock(first, count, pc::Ptr(rgb)); }

// An ImageRecord: 16-bit width, 16-bit height (both little-endian), then width*height pixels row by row.
constexpr uint16_t kImageWidthAt = 0;
constexpr uint16_t kImageHeightAt = 2;
constexpr uint16_t kImagePixelsAt = 4;
uint16_t ImageWidth(const uint8_t* image);
uint16_t ImageHeight(const uint8_t* image);

// PutImage modes.
constexpr uint8_t ModeCopy = 0;
constexpr uint8_t ModeTransparent = 1;  // image colour 0 leaves the page as it is

// Drawing on the page at DrawSegment.
void HLine(int16_t x1, int16_t x2, int16_t y, uint8_t colour);
void VLine(int16_t y1, int16_t y2, int16_t x, uint8_t colour);
void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);  // clipped
// Image records in the address space are only read or written where the whole record fits in it.
void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* image);
void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, pc::FarPtr image);
void PutImage(int16_t x, int16_t y, const uint8_t* image, uint8_t mode);  // clipped
void PutImage(int16_t x, int16_t y, pc::FarPtr image, uint8_t mode);
void ClearPage();

// Page copies between two named pages; afterwards DrawSegment names the screen.
void CopyPage(uint16_t source, uint16_t destination);
void CopyBox(uint16_t source, uint16_t destination, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void CopyBoxMasked(uint16_t source, uint16_t destination, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// The clipping FillBox and the box copies share: false when nothing is left to draw.
bool ClipBox(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);

// The unchained 320x240 mode with the colour-cube palette, its planes cleared; and the clear of all
// four planes (256 KB) through the map mask.
void SetModeX();
void ClearPlanes();
