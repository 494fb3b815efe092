// The picture display: the mode a picture's size calls for, the VESA calls behind the 640x480 mode,
// and a picture of the bank loaded, faded in, looked at and faded out.
#include "program/bank/bank.h"
#include "program/services/mouse.h"
#include "pc/runtime/console.h"
#include "pc/core/interrupts.h"
#include "pc/runtime/runtime.h"
#include "program/pictures/decoder_state.h"
#include "program/pictures/pictures.h"
#include "program/services/fade.h"
#include "program/shell/shell.h"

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

bool MouseButtonDown() { return LeftPress || RightPress; }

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
    bool vesa = !SwitchLowRes && VesaPresent() && VesaModeListed(kVesa640x480) && VesaSetMode(kVesa640x480) &&
                VesaSetWindow(0);
    if (!vesa) ChooseHalvedPicture();
  } else {
    return GifBadSize;
  }
  return GifOk;
}

bool LoadPicture(uint32_t offset, uint32_t size) {
  if (SwitchNoGif || size == 0) return false;
  SeekBank(offset);
  RequireBankBytes(size);
  // A picture that cannot be decoded is a damaged file like any other.
  if (DecodeGif(ProgramFile, size, WorkBuffer, GifPaletteBlack) != GifOk) Fatal("File Read Error");
  WorkPalette = GifPalette;
  return true;
}

void ViewPicture() {
  FadeLevel = 2;
  FadeStep = 2;
  int16_t shown = -1;
  do {
    if (FadeLevel != shown) {
      shown = FadeLevel;
      SetBrightness(uint8_t(shown));
    } else {
      WaitRetrace();
    }
  } while (FadeStep != 0 && !pc::con::KeyPressed() && !MouseButtonDown());
  // The tick that ends the fade can come while the last step is being shown; without this the picture
  // would stay one step short of its own colours for as long as it is looked at.
  if (FadeStep == 0 && FadeLevel != shown) SetBrightness(uint8_t(FadeLevel));
  while (!pc::con::KeyPressed() && !MouseButtonDown()) WaitRetrace();
  while (pc::con::KeyPressed()) pc::con::ReadKey();
  FadeAndWait(-4);
  BlackOut();
}

void ShowPicture(uint32_t offset, uint32_t size) {
  if (LoadPicture(offset, size)) ViewPicture();
}
