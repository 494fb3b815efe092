/*
 * Asks for a file name in a three-row band over the form and saves the form's rows under it.
 * RunSaveDialog loops over EditName, the name checks and the overwrite question until the rows are
 * written or the reader aborts; a refusal or a failed write leads back to the name. The band
 * covers rows that belong to the form, so it is saved at the start and put back before
 * SaveFormRows reads video memory. The caller is not told whether a file was written.
 */
#include "program/forms/save_dialog.h"

#include "program/forms/form_screen.h"
#include "pc/runtime/console.h"

namespace {

constexpr uint8_t kDialogAttribute = 0x0C;

// Expects letters already in upper case, as UpperFormKey delivers them; a lower-case letter would
// be refused.
bool NameCharacter(uint16_t key, bool dot_allowed) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return true;
  if (key == '.') return dot_allowed;
  for (char c : std::string_view("!#$%&'()-_{}~"))
    if (key == uint8_t(c)) return true;
  return false;
}

void BlankMiddle(int middle) { FillFormRow(middle, 0x20, 0x07); }

// The name as the reader types it; empty when the reader left it empty.
std::string EditName(const SaveDialogStyle& style, int middle) {
  BlankMiddle(middle);
  FormText(style.prompt_column, middle, style.prompt, kDialogAttribute);
  std::string name(style.initial_name);
  for (;;) {
    // The name must not be longer than field_length, or the unsigned subtraction would wrap. The
    // initial name has to keep to this; typing stops at the limit.
    std::string shown = name + std::string(style.field_length - name.size(), '_');
    FormText(style.field_column, middle, shown, kDialogAttribute);
    pc::con::GotoXY(style.field_column + int(name.size()), middle);
    uint16_t key = UpperFormKey();
    if (key == kKeyEnter) return name;
    if (key == kKeyBackspace) {
      if (!name.empty()) name.pop_back();
    } else if (key == kKeyEsc) {
      // The first Esc clears a typed name; only an Esc on an empty one can end the entry, and only
      // if the style allows it.
      if (!name.empty()) name.clear();
      else if (style.escape_on_empty_ends) return name;
    } else if (key < 0x100 && NameCharacter(key, style.dot_allowed) && name.size() < style.field_length) {
      name.push_back(char(key));
    }
  }
}

void Message(int middle, std::string_view text) {
  FillFormRow(middle - 1, 0xC4, 0x07);
  BlankMiddle(middle);
  FillFormRow(middle + 1, 0xC4, 0x07);
  FormText(35, middle, text, kDialogAttribute);
  ParkCursor();
  // An extended key reads as 0 and then its code, so waiting for a nonzero value takes both halves
  // and leaves none for the next question.
  while (pc::con::ReadKey() == 0) {}
}

}  // namespace

void AskAt(int column, int row, std::string_view text) {
  FormText(column, row, text, kDialogAttribute);
  // The space in attribute 00h keeps the cursor cell dark behind the question.
  FormText(column + int(text.size()), row, " ", 0x00);
  pc::con::GotoXY(column + int(text.size()), row);
  pc::con::TextAttr = kDialogAttribute;
}

uint8_t ReadChoice(std::string_view choices) {
  for (;;) {
    uint16_t key = UpperFormKey();
    // Without the limit of 100h, the cast would cut an extended key to its low byte: 141h would
    // pass as 'A'.
    if (key < 0x100 && choices.find(char(key)) != std::string_view::npos) return uint8_t(key);
  }
}

void RunSaveDialog(const SaveDialogStyle& style, uint16_t rows) {
  const int middle = style.band_row + 1;
  pc::con::TextAttr = kDialogAttribute;
  SaveBand(style.band_row);
  FillFormRow(style.band_row, 0xC4, 0x07);
  FillFormRow(style.band_row + 2, 0xC4, 0x07);
  for (;;) {
    std::string name = EditName(style, middle);
    // Any answer but Y starts the entry again from the style's initial name, not from what was
    // typed before.
    if (name.empty()) {
      BlankMiddle(middle);
      AskAt(35, middle, "Abort? [Y/N]");
      if (ReadChoice("YN") == 'Y') return;
      ParkCursor();
      continue;
    }
    name += style.extension;
    // Names that would reach another directory or a device are refused; the answers stay.
    if (!NameAllowed(name)) {
      Message(middle, "Invalid name !");
      FillFormRow(style.band_row, 0xC4, 0x07);
      FillFormRow(style.band_row + 2, 0xC4, 0x07);
      continue;
    }
    if (FileExists(name)) {
      BlankMiddle(middle);
      std::string question = "Overwrite " + name + "? [Y/N/Abort]";
      int column = style.overwrite_centred_at_40 ? 40 - int(name.size() + 18) / 2 : 31 - int(name.size()) / 2;
      AskAt(column, middle, question);
      uint8_t answer = ReadChoice("ANY");
      if (answer == 'A') return;
      if (answer == 'N') {
        ParkCursor();
        continue;
      }
    }
    // The file must not hold the dialog.
    RestoreBand(style.band_row);
    if (SaveFormRows(name, rows)) return;
    SaveBand(style.band_row);
    Message(middle, "I/O Error !");
    // Back to the name, so the answers are not lost with a full disk or a read-only file.
    FillFormRow(style.band_row, 0xC4, 0x07);
    FillFormRow(style.band_row + 2, 0xC4, 0x07);
  }
}
