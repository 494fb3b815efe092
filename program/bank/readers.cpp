#include <cstring>

#include "program/bank/bank.h"
#include "program/bank/static_area.h"
#include "program/display/display.h"
#include "pc/runtime/files.h"
#include "program/common/state.h"

namespace {

constexpr pc::FarPtr kTextVideoRow1{kRowBytes, pc::kTextVideoSeg};
// ShowStagedRows fetches a row more than it shows, into a 64 KB buffer.
constexpr uint16_t kMaxShownCount = uint16_t(65536 - kRowBytes);

[[noreturn]] void ReadError() { Fatal("File Read Error"); }

// The viewer shows 24 rows even of a shorter text; whatever the stage held there before would show
// under it as rows of the previous article.
constexpr uint32_t kFirstScreenBytes = 25 * kRowBytes;

// Appends the blank row (character 0, attribute 0) every staged text ends with, and blanks the rest of
// the first screen behind a short text, then shows the start.
void FinishStage(pc::FarPtr buffer, uint32_t stage) {
  uint32_t blank = stage + kRowBytes < kFirstScreenBytes ? kFirstScreenBytes - stage : kRowBytes;
  blank = (blank + 1) & ~1u;
  std::memset(pc::Ptr(buffer), 0, blank);
  MoveToStage(buffer, stage, blank);
  ShowStagedRows(buffer, 0, kTextVideoRow1, kShownBytes);
}

// Reads, unscrambles and (when a stream is given) deciphers chunks of at most 64000 bytes. An odd
// last chunk is staged one byte longer, as the driver moves only even lengths.
void StageScrambledText(pc::FarPtr buffer, uint32_t size, KeyStream* stream) {
  RequireBankBytes(size);
  BlackOut();
  uint32_t remaining = size;
  uint32_t stage = 0;
  while (remaining > 0) {
    uint16_t chunk = remaining >= kTextChunk ? kTextChunk : uint16_t(remaining);
    ReadBank(buffer, chunk);
    Unscramble(buffer, chunk);
    if (stream != nullptr) ApplyKeyStream(*stream, pc::Ptr(buffer), chunk);
    remaining -= chunk;
    if (chunk & 1) ++chunk;
    MoveToStage(buffer, stage, chunk);
    stage += chunk;
  }
  FinishStage(buffer, stage);
}

}  // namespace

bool InBank(uint32_t offset, uint32_t skip, uint32_t count, uint32_t* position) {
  uint64_t end = uint64_t(offset) + skip + count;
  if (BankBase < 0 || end > IssueTable.BankSize) return false;
  *position = uint32_t(uint64_t(uint32_t(BankBase)) + offset + skip);
  return true;
}

uint32_t BankPosition(uint32_t offset, uint32_t skip, uint32_t count) {
  uint32_t position = 0;
  if (!InBank(offset, skip, count, &position)) ReadError();
  return position;
}

void SeekBank(uint32_t offset) {
  if (!pc::rt::Seek(ProgramFile, BankPosition(offset, 0, 0))) ReadError();
}

void SeekBankItem(uint32_t offset, uint32_t skip, uint32_t count) {
  if (!pc::rt::Seek(ProgramFile, BankPosition(offset, skip, count))) ReadError();
}

void RequireBankBytes(uint32_t count) {
  uint32_t position = 0;
  if (!pc::rt::FilePos(ProgramFile, &position) || position < uint32_t(BankBase)) ReadError();
  BankPosition(position - uint32_t(BankBase), 0, count);
}

bool MenuCountsValid(const MenuRecord& record) {
  return uint32_t(record.LeftCount) + record.RightCount <= uint32_t(bank::kMaxItems);
}

// A short count means the item runs past the end of the file: as much an error as a failed read.
void ReadBank(pc::FarPtr buffer, uint16_t count) {
  uint16_t done = 0;
  if (!pc::rt::BlockRead(ProgramFile, buffer, count, &done) || done != count) ReadError();
}

void Unscramble(uint8_t* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) bytes[i] ^= bank::kScrambleKey;
}
void Unscramble(pc::FarPtr buffer, uint16_t count) { Unscramble(pc::Ptr(buffer), count); }

// Backwards, so that no character is overwritten before it has been moved.
void ExpandChars(pc::FarPtr buffer, uint16_t n, uint8_t attribute) {
  uint8_t* bytes = pc::Ptr(buffer);
  for (uint32_t i = n; i-- > 0;) {
    bytes[2 * i + 1] = attribute;
    bytes[2 * i] = bytes[i];
  }
}

void ReadTextScreen(pc::FarPtr buffer, uint32_t size) { StageScrambledText(buffer, size, nullptr); }

void ReadKeyedScreen(pc::FarPtr buffer, std::string_view key, uint32_t size) {
  KeyStream stream;
  StartKeyStream(stream, key);
  StageScrambledText(buffer, size, &stream);
}

void ReadCharScreen(pc::FarPtr buffer, uint32_t size) {
  RequireBankBytes(size);
  BlackOut();
  uint32_t remaining = size;
  uint32_t stage = 0;
  while (remaining > 0) {
    uint16_t chunk = remaining >= kCharChunk ? kCharChunk : uint16_t(remaining);
    ReadBank(buffer, chunk);
    Unscramble(buffer, chunk);
    ExpandChars(buffer, chunk, kCharAttribute);
    MoveToStage(buffer, stage, 2u * chunk);
    stage += 2u * chunk;
    remaining -= chunk;
  }
  FinishStage(buffer, stage);
}

void ShowStagedRows(pc::FarPtr buffer, uint32_t stage_offset, pc::FarPtr destination, uint16_t count) {
  count &= 0xFFFE;
  if (count > kMaxShownCount) count = kMaxShownCount;
  MoveFromStage(stage_offset, buffer, uint32_t(count) + kRowBytes);
  std::memmove(pc::Ptr(destination), pc::Ptr(buffer), count);
}

void ReadMenuRecord(uint32_t offset, MenuRecord& record) {
  static_assert(bank::kMenuRecordSize <= kRecordAreaSize);
  pc::FarPtr area = StaticAreaAt(kRecordAreaAt);
  SeekBank(offset);
  ReadBank(area, uint16_t(bank::kMenuRecordSize));
  Unscramble(area, uint16_t(bank::kMenuRecordSize));
  bank::DecodeMenuRecord(pc::Ptr(area), record);
  if (!MenuCountsValid(record)) ReadError();
}

std::string ReadBankString(uint32_t offset, uint8_t length) {
  if (length > kMaxBankString) length = kMaxBankString;
  pc::FarPtr area = StaticAreaAt(kRecordAreaAt);
  SeekBank(offset);
  ReadBank(area, length);
  Unscramble(area, length);
  return std::string(reinterpret_cast<const char*>(pc::Ptr(area)), length);
}

uint8_t ReadSectionText(uint32_t size) {
  if (size == UINT32_MAX) ReadError();
  RequireBankBytes(size + 1);
  ReadTextScreen(WorkBuffer, size);
  pc::FarPtr area = StaticAreaAt(kRecordAreaAt);
  ReadBank(area, 1);
  Unscramble(area, 1);
  return *pc::Ptr(area);
}
