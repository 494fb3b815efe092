// The file-name dialog in a band of three rows: the voting form's name, the other forms' alias; the abort
// and overwrite questions; saving and the error message.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct SaveDialogStyle {
  int band_row = 0;         // 1-based row of the band's first row
  std::string_view prompt;  // written at prompt_column on the middle row
  int prompt_column = 0;
  int field_column = 0;  // where the typed name stands
  size_t field_length = 0;
  std::string_view initial_name;  // what the field holds when the prompt comes up
  bool dot_allowed = false;
  bool escape_on_empty_ends = false;     // Esc on an empty name acts as Enter
  std::string_view extension;            // appended to the typed name
  bool overwrite_centred_at_40 = false;  // the voting form centres its question differently
};

// The alias dialog the reader form and the application form share: the prompt at column 19 and the
// eight-letter alias at column 24 of the band's middle row.
inline SaveDialogStyle AliasDialogStyle(int band_row, std::string_view prompt, std::string_view extension) {
  SaveDialogStyle style;
  style.band_row = band_row;
  style.prompt = prompt;
  style.prompt_column = 19;
  style.field_column = 24;
  style.field_length = 8;
  style.extension = extension;
  return style;
}

// Runs the dialog until the form is saved or the reader abandons it. rows: the rows to save.
void RunSaveDialog(const SaveDialogStyle& style, uint16_t rows);

// Draws question text at (column, row), then leaves the cursor just behind it.
void AskAt(int column, int row, std::string_view text);
// Reads upper-cased keys until one of the given characters comes.
uint8_t ReadChoice(std::string_view choices);
