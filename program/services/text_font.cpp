#include "program/services/text_font.h"

#include <array>

#include "program/bank/bank.h"
#include "program/display/display.h"
#include "pc/core/interrupts.h"
#include "pc/runtime/runtime.h"
#include "program/common/state.h"
#include "program/bank/settings.h"

pc::FarPtr FontBuffer;

namespace {
// Until a font has been read the machine's own stays in the character generator.
bool FontLoaded = false;
constexpr std::array<std::string_view, kFontCount> kFontNames = {
    "Antique", "Brodway", "Courier", "Lite",   "Medieval", "Modern",
    "Roman",   "Sans",    "Scrawl",  "Script", "Standard", "Thin",
};
}  // namespace

std::string_view FontName(int index) {
  if (index < 0 || index >= kFontCount) return {};
  return kFontNames[size_t(index)];
}

void AllocateFontBuffer() {
  if (FontBuffer.IsNull()) FontBuffer = pc::rt::GetMem(kFontBytes);
}

void LoadTextFont() {
  AllocateFontBuffer();
  if (FontBuffer.IsNull()) Fatal("File Read Error");
  SeekBankItem(IssueTable.FontTableOffset, uint32_t(TextFont) * kFontBytes, kFontBytes);
  ReadBank(FontBuffer, kFontBytes);
  FontLoaded = true;
}

void SetTextFont() {
  if (FontLoaded) {
    pc::Regs r;
    r.ax = 0x1110;
    r.bh = 16;
    r.bl = 0;
    // Character 255 keeps the machine's shape: the menu screens use it to end a highlighted title.
    r.cx = 255;
    r.dx = 0;
    r.es = FontBuffer.seg;
    r.bp = FontBuffer.off;
    pc::Int(0x10, r);
  }
  HideCursor();
}
