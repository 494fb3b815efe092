// The mode a picture's size calls for, the VESA calls behind the 640x480 mode, and how the decoder's
// output is laid into the mode chosen.
#include "program/pictures/picture_modes.h"

#include "pc/core/interrupts.h"
#include "pc/runtime/runtime.h"
#include "program/common/state.h"
#include "program/pictures/pictures.h"

uint8_t PictureMode = PictureMode320x200;
bool GifPlanarOutput = false;
bool GifReduce = false;
uint8_t GifColumnToggle = 1;
bool GifRowSkip = false;
uint16_t GifRowCounter = 320;

namespace {

constexpr uint16_t kVbeOk = 0x004F;
constexpr uint16_t kVesa640x480 = 0x101;
constexpr uint16_t kModeListEnd = 0xFFFF;
constexpr uint16_t kInfoBlockBytes = 256;
constexpr uint16_t kInfoModeListAt = 14;
// A mode list longer than a segment is no list at all.
constexpr uint32_t kMaxListedModes = 0x8000;

// The information block lives where the BIOS can write it: in the program's own memory.
pc::FarPtr VesaInfoBlock() {
  static pc::FarPtr block = pc::rt::StaticAlloc(kInfoBlockBytes);
  return block;
}

uint16_t VesaCall(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  pc::Regs r;
  r.ax = ax;
  r.bx = bx;
  r.dx = dx;
  pc::FarPtr block = VesaInfoBlock();
  r.es = block.seg;
  r.di = block.off;
  pc::Int(0x10, r);
  return r.ax;
}

// The unchained mode, with the decoder set to keep every other pixel of every other row.
void ChooseHalvedPicture() {
  PictureMode = PictureModeUnchained;
  GifPlanarOutput = true;
  SetModeX();
  GifReduce = true;
  GifColumnToggle = 1;
  GifRowSkip = false;
  GifRowCounter = 320;
}

}  // namespace

bool VesaPresent() {
  if (VesaInfoBlock().IsNull()) return false;
  return VesaCall(0x4F00) == kVbeOk;
}

bool VesaModeListed(uint16_t mode) {
  pc::FarPtr block = VesaInfoBlock();
  if (block.IsNull()) return false;
  pc::FarPtr list{pc::Peek16(block.seg, uint16_t(block.off + kInfoModeListAt)),
                  pc::Peek16(block.seg, uint16_t(block.off + kInfoModeListAt + 2))};
  for (uint32_t i = 0; i < kMaxListedModes; ++i) {
    uint16_t listed = pc::Peek16(list.seg, uint16_t(list.off + i * 2));
    if (listed == mode) return true;
    if (listed == kModeListEnd) return false;
  }
  return false;
}

bool VesaSetMode(uint16_t mode) { return VesaCall(0x4F02, mode) == kVbeOk; }

bool VesaSetWindow(uint16_t position) { return VesaCall(0x4F05, 0, position) == kVbeOk; }

uint8_t SelectPictureMode(uint16_t width, uint16_t height) {
  GifReduce = false;
  GifColumnToggle = 1;
  GifRowSkip = false;
  GifRowCounter = 320;
  if (width == 320 && height == 200) {
    PictureMode = PictureMode320x200;
    GifPlanarOutput = false;
    SetGraphicsMode();
  } else if (width == 320 && height == 240) {
    PictureMode = PictureModeUnchained;
    GifPlanarOutput = true;
    SetModeX();
  } else if (width == 640 && height == 480) {
    PictureMode = PictureModeVesa;
    GifPlanarOutput = false;
    bool vesa =
        !SwitchLowRes && VesaPresent() && VesaModeListed(kVesa640x480) && VesaSetMode(kVesa640x480) && VesaSetWindow(0);
    if (!vesa) ChooseHalvedPicture();
  } else {
    return GifBadSize;
  }
  return GifOk;
}
