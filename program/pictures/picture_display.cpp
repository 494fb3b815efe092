// The picture display: a picture of the bank loaded, faded in, looked at and faded out.
#include "program/bank/bank.h"
#include "program/services/mouse.h"
#include "pc/runtime/console.h"
#include "pc/core/interrupts.h"
#include "pc/runtime/runtime.h"
#include "program/pictures/pictures.h"
#include "program/services/fade.h"
#include "program/common/state.h"

namespace {

bool MouseButtonDown() { return LeftPress || RightPress; }

}  // namespace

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
