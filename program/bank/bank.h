// The data bank: the built-in issue table and the readers that turn the bank's stored forms back into
// usable data. Offsets are from BankBase (shell.h); buffers are the caller's, normally WorkBuffer.
// Every failed or short read, and every failed seek, ends the program with "File Read Error".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "program/bank/issue_layout.h"
#include "program/bank/stage.h"
#include "pc/core/memory.h"

using MenuRecord = bank::MenuRecord;
using SectionTable = bank::SectionTable;

// The issue table the builder wrote into this program's image, decoded at first use.
extern bank::IssueTable& IssueTable;
// Decodes the image's table again (after the bytes behind the marker were changed in memory).
void ReloadIssueTable();

// Text items are read in chunks of these sizes, so one 64 KB buffer serves items of any length.
constexpr uint16_t kTextChunk = 64000;
constexpr uint16_t kCharChunk = 32000;
constexpr uint8_t kCharAttribute = 0x06;
constexpr uint16_t kRowBytes = 160;
constexpr uint16_t kShownBytes = 32000;  // the 200 rows of text video memory
constexpr uint8_t kMaxBankString = 25;

// The position of the bank's reads, and one checked read of count bytes at it. Positions are worked out
// in 64-bit arithmetic: an offset past the bank's end is refused, never wrapped into the program image.
void SeekBank(uint32_t offset);
void ReadBank(pc::FarPtr buffer, uint16_t count);
// Seeks to bank offset + skip for an item of count bytes that must lie wholly inside the bank.
void SeekBankItem(uint32_t offset, uint32_t skip, uint32_t count);
// Refuses an item of count bytes at the current position that would run past the bank's end, so a damaged
// size is caught before anything is shown or allocated for it.
void RequireBankBytes(uint32_t count);
// The file position of bank offset + skip, when offset + skip + count stay inside the bank.
bool InBank(uint32_t offset, uint32_t skip, uint32_t count, uint32_t* position);
// The same, refusing an item outside the bank.
uint32_t BankPosition(uint32_t offset, uint32_t skip, uint32_t count);

// A menu record whose columns hold more items than the record has entries for is damaged.
bool MenuCountsValid(const MenuRecord& record);

void Unscramble(pc::FarPtr buffer, uint16_t count);
void Unscramble(uint8_t* bytes, uint32_t count);

// Turns the first n characters into n (character, attribute) cells in place; the buffer holds 2n bytes.
void ExpandChars(pc::FarPtr buffer, uint16_t n, uint8_t attribute);

// Each reads a text item of size bytes at the current position into the stage from offset 0, appends a
// blank row and shows the first 200 rows from video row 1 on, with the palette blacked out.
void ReadTextScreen(pc::FarPtr buffer, uint32_t size);
void ReadCharScreen(pc::FarPtr buffer, uint32_t size);
void ReadKeyedScreen(pc::FarPtr buffer, std::string_view key, uint32_t size);

// Fetches count (rounded down to even) + 160 bytes of the stage into the buffer, then copies count bytes
// to the destination. The buffer is 64 KB: count stops where the fetch would leave it.
void ShowStagedRows(pc::FarPtr buffer, uint32_t stage_offset, pc::FarPtr destination, uint16_t count);

void ReadMenuRecord(uint32_t offset, MenuRecord& record);
std::string ReadBankString(uint32_t offset, uint8_t length);  // at most 25 characters
// ReadTextScreen into WorkBuffer, then the section number behind the text.
uint8_t ReadSectionText(uint32_t size);

// The key stream of keyed items: a CRC-16-CCITT register fed with the key, carried over from chunk to
// chunk of one item.
struct KeyStream {
  uint8_t Key[256] = {};  // length byte, then the characters
  uint16_t State = 0;
  uint8_t Index = 0;
};
void StartKeyStream(KeyStream& stream, std::string_view key);
void ApplyKeyStream(KeyStream& stream, uint8_t* bytes, uint32_t count);
uint16_t Crc16Entry(uint8_t index);  // the table T, polynomial 1021h, most significant bit first
