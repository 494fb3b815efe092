#include "program/forms/reader_form.h"

#include "pc/runtime/runtime.h"
#include "program/services/text_rows.h"

// The reader form ends after F5 whatever became of the print, so neither result is looked at.
void PrintForm(uint16_t rows) {
  WriteScreenRows(Printer, pc::FarPtr{0, pc::kTextVideoSeg}, uint16_t(rows * 160));
  pc::FarPtr form_feed = pc::rt::GetMem(1);
  if (form_feed.IsNull()) return;
  *pc::Ptr(form_feed) = 0x0C;
  pc::rt::BlockWrite(Printer, form_feed, 1, nullptr);
  pc::rt::FreeMem(form_feed, 1);
}
