// Screen rows as lines of text: the one conversion the print, the save and the text version share, and
// the printer on LPT1. Lines end in CR LF; a write that fails ends the writing with false.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/core/memory.h"
#include "pc/runtime/files.h"

// The printer: LPT1, opened at start-up and switched to raw mode; not open when DOS refused it.
extern pc::rt::File Printer;
void PrinterInit();

// One row of count bytes of cells (count div 2 cells) or of characters, as its line without the end.
std::string ScreenRowLine(const uint8_t* cells, uint16_t count);
std::string TextRowLine(const uint8_t* chars, uint16_t count);

bool WriteTextLine(pc::rt::File& file, std::string_view line);
// The bytes 160 (resp. 80) at a time, one line each.
bool WriteScreenRows(pc::rt::File& file, pc::FarPtr cells, uint16_t count);
bool WriteTextRows(pc::rt::File& file, pc::FarPtr chars, uint16_t count);

// Every row of the staged article of size bytes, read from the stage 100 rows at a time.
bool PrintRows(uint32_t size);
bool SaveRows(pc::rt::File& file, uint32_t size);
