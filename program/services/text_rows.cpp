/*
 * Turns screen cells or plain characters into text lines and writes them to the printer or a file.
 * A staged article is fetched in chunks, cut into rows, converted, trimmed and sent with CR LF,
 * one row at a time. Printer and article output share this path and differ just in the file passed
 * in. The first failed write stops the work and comes back as false.
 */
#include "program/services/text_rows.h"

#include <cstring>

#include "program/bank/stage.h"
#include "pc/core/interrupts.h"
#include "pc/runtime/runtime.h"

pc::rt::File Printer;

namespace {

constexpr uint16_t kCellRowBytes = 160, kCharRowBytes = 80;
constexpr uint8_t kFullBlock = 0xDB;
// Codes 01h..1Fh are pictures on the screen but commands in a file: 1Ah ends a text file for DOS, 1Bh
// starts an ANSI.SYS sequence, 0Ch feeds a page. Written out, each becomes this stand-in instead.
constexpr uint8_t kControlStandIn = '.';

// Zero passes through, because Trimmed treats it as a blank.
uint8_t Printable(uint8_t c) { return c != 0 && c < 0x20 ? kControlStandIn : c; }
constexpr uint16_t kDeviceRaw = 0x0020;
constexpr uint16_t kStageChunkBytes = 16000;  // 100 rows

// The line area DOS writes from: conventional memory, taken once.
pc::FarPtr LineArea() {
  static pc::FarPtr area = pc::rt::StaticAlloc(kCellRowBytes);
  return area;
}

// Zeros and blanks at the end are dropped first; zeros left inside the line then become spaces, so
// the columns keep their places.
std::string Trimmed(std::string line) {
  while (!line.empty() && (line.back() == '\0' || line.back() == ' ')) line.pop_back();
  for (char& c : line)
    if (c == '\0') c = ' ';
  return line;
}

bool SendRows(pc::rt::File& file, uint32_t size) {
  pc::FarPtr block = pc::rt::GetMem(kStageChunkBytes);
  if (block.IsNull()) return false;
  // Bytes after the last whole row are left out.
  uint32_t rows = size / kCellRowBytes;
  uint32_t chunks = 0, left_in_chunk = 0, at = 0;
  bool ok = true;
  for (uint32_t i = 0; i < rows && ok; ++i) {
    if (left_in_chunk == 0) {
      uint32_t n = rows - i < 100 ? rows - i : 100;
      // The stage is read in steps of 16000 bytes: 250 rows come as 100, 100 and 50 from offsets
      // 0, 16000 and 32000.
      MoveFromStage(kStageChunkBytes * chunks++, block, n * kCellRowBytes);
      left_in_chunk = n;
      at = 0;
    }
    ok = WriteScreenRows(file, {uint16_t(block.off + at), block.seg}, kCellRowBytes);
    at += kCellRowBytes;
    --left_in_chunk;
  }
  // A failed write ends the loop through ok instead of returning, so the block is freed on that
  // way out too.
  pc::rt::FreeMem(block, kStageChunkBytes);
  return ok;
}

}  // namespace

void PrinterInit() {
  if (!pc::rt::Rewrite(Printer, "LPT1")) return;
  pc::Regs r;
  // DOS function 4400h reads the device information word and 4401h sets it. If the read fails, the
  // printer stays open in its present mode.
  r.ax = 0x4400;
  r.bx = Printer.handle;
  pc::Int(0x21, r);
  if (r.cf) return;
  // DOS wants DH to be zero when the word is set, hence the mask.
  r.dx = uint16_t((r.dx | kDeviceRaw) & 0x00FF);
  r.ax = 0x4401;
  r.bx = Printer.handle;
  pc::Int(0x21, r);
}

std::string ScreenRowLine(const uint8_t* cells, uint16_t count) {
  std::string line;
  for (uint16_t i = 0; i < count / 2; ++i) {
    uint8_t c = cells[2 * i];
    uint8_t a = cells[2 * i + 1];
    uint8_t background = (a >> 4) & 7, foreground = a & 7;
    // Attribute 0 is black on black, so its character is dropped as invisible. A blank on a
    // coloured background becomes a full block, as does a block character whose foreground matches
    // the background; a space with attribute 17h is written as DBh, and so a coloured bar is not
    // trimmed away.
    if (a == 0) c = 0;
    else if (background != 0 && (c == 0 || c == ' ')) c = kFullBlock;
    else if (foreground == background && c >= 0xDB && c <= 0xDF) c = kFullBlock;
    line += char(Printable(c));
  }
  return Trimmed(std::move(line));
}

std::string TextRowLine(const uint8_t* chars, uint16_t count) {
  std::string line;
  for (uint16_t i = 0; i < count; ++i) line += char(Printable(chars[i]));
  return Trimmed(std::move(line));
}

bool WriteTextLine(pc::rt::File& file, std::string_view line) {
  pc::FarPtr area = LineArea();
  if (area.IsNull()) return false;
  // At most 158 characters are kept, so that the line and its CR LF fit the 160-byte area.
  std::string bytes(line.substr(0, kCellRowBytes - 2));
  bytes += "\r\n";
  std::memcpy(pc::Ptr(area), bytes.data(), bytes.size());
  uint16_t done = 0;
  // A write that takes fewer bytes than asked counts as failed, even if the call itself succeeds.
  return pc::rt::BlockWrite(file, area, uint16_t(bytes.size()), &done) && done == bytes.size();
}

bool WriteScreenRows(pc::rt::File& file, pc::FarPtr cells, uint16_t count) {
  const uint8_t* p = pc::Ptr(cells);
  // The counter is 32 bits wide because a 16-bit one could wrap past a count near 65535 and the
  // loop would not end.
  for (uint32_t at = 0; at < count; at += kCellRowBytes) {
    uint16_t chunk = uint16_t(count - at < kCellRowBytes ? count - at : kCellRowBytes);
    if (!WriteTextLine(file, ScreenRowLine(p + at, chunk))) return false;
  }
  return true;
}

bool WriteTextRows(pc::rt::File& file, pc::FarPtr chars, uint16_t count) {
  const uint8_t* p = pc::Ptr(chars);
  for (uint32_t at = 0; at < count; at += kCharRowBytes) {
    uint16_t chunk = uint16_t(count - at < kCharRowBytes ? count - at : kCharRowBytes);
    if (!WriteTextLine(file, TextRowLine(p + at, chunk))) return false;
  }
  return true;
}

bool PrintRows(uint32_t size) { return SendRows(Printer, size); }
bool SaveRows(pc::rt::File& file, uint32_t size) { return SendRows(file, size); }
