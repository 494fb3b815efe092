// The machinery the three forms share: the form in video memory, the view that follows the cursor, the
// band of three rows for menus and questions, keys, and saving.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/core/memory.h"
#include "pc/runtime/files.h"

struct FormPlace {
  int column, row;  // 1-based
};

extern int16_t FormTop;  // the video row shown at the top; a multiple of 3

// Keys as the forms read them: an extended key is 100h + its code.
constexpr uint16_t kKeyBackspace = 8, kKeyTab = 9, kKeyEnter = 13, kKeyEsc = 27, kKeySpace = 32;
constexpr uint16_t kKeyShiftTab = 0x10F, kKeyF5 = 0x13F, kKeyF8 = 0x142, kKeyF10 = 0x144, kKeyHome = 0x147,
                   kKeyUp = 0x148, kKeyLeft = 0x14B, kKeyRight = 0x14D, kKeyEnd = 0x14F, kKeyDown = 0x150,
                   kKeyDel = 0x153;
uint16_t FormKey();
uint16_t UpperFormKey();  // a..z as A..Z

constexpr uint8_t kTick = 0xFB;

// Widen the console window, black palette, the text palette ready, the screen copied to video offset 0.
void ShowForm(const uint8_t* screen, uint16_t rows);
void ParkCursor();
bool CursorParked();
void FollowCursor();

// A cell by 1-based column and 1-based row (form row r is video row r - 1).
uint8_t* FormCell(int column, int row);
// Text written straight into the cells from a 1-based column and row.
void FormText(int column, int row, std::string_view text, uint8_t attribute);
void FillFormRow(int row, uint8_t character, uint8_t attribute);

// The band of three rows from first_row (1-based) and the scratch rows they are kept in.
void SaveBand(int first_row);
void RestoreBand(int first_row);

// What the reader typed as a file name: false for names that would leave the current directory or name
// a device rather than a file.
bool NameAllowed(std::string_view name);
bool FileExists(std::string_view name);
// One line a row: the characters without attributes, trailing 00h and 20h cut, CR LF.
bool SaveFormRows(std::string_view name, uint16_t rows);
