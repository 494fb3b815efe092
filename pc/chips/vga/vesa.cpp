// The VESA BIOS extension (version 1.2) of the video BIOS: the information block, mode 101h (640x480
// with 256 colours) and window A at A000h, moved in 64 KiB steps over 512 KiB of video memory. A card
// configured without it answers AH=4Fh as a plain VGA does: not at all, AX comes back unchanged.
#include <cstring>

#include "pc/core/machine.h"
#include "pc/core/memory.h"
#include "pc/chips/vga/vga_state.h"

namespace pc::vga::detail {
namespace {

constexpr uint16_t kVbeOk = 0x004F;
constexpr uint16_t kVbeFailed = 0x014F;
constexpr uint16_t kVbeVersion = 0x0102;
constexpr uint16_t kWindowKb = 64;
constexpr uint16_t kWindowCount = kVesaMemoryBytes / kWindowBytes;
constexpr int kWidth = 640, kHeight = 480;

// Where the information block's pointers lead: the OEM name and the mode list, in the video ROM.
constexpr uint16_t kRomOemOff = 0x3000;
constexpr uint16_t kRomModeListOff = 0x3040;
constexpr char kOemName[] = "Zebrolux VGA";

// The information block (4F00h), 256 bytes.
enum InfoBlock : uint16_t {
  kInfoSignature = 0,      // "VESA"
  kInfoVersion = 4,        // word
  kInfoOem = 6,            // far pointer
  kInfoCapabilities = 10,  // dword: 0, a fixed 6-bit DAC
  kInfoModeList = 14,      // far pointer to words, FFFFh last
  kInfoMemory = 18,        // word: 64 KiB blocks
  kInfoBytes = 256,
};

// The mode information block (4F01h), 256 bytes.
enum ModeBlock : uint16_t {
  kModeAttributes = 0,  // word: supported, extended information, colour, graphics
  kWinAAttributes = 2,  // byte: exists, readable, writable
  kWinBAttributes = 3,
  kWinGranularity = 4,  // word, KiB
  kWinSize = 6,         // word, KiB
  kWinASegment = 8,
  kWinBSegment = 10,
  kWinFunction = 12,  // far pointer; none
  kBytesPerLine = 16,
  kXResolution = 18,
  kYResolution = 20,
  kCharWidth = 22,     // byte
  kCharHeight = 23,    // byte
  kPlanes = 24,        // byte
  kBitsPerPixel = 25,  // byte
  kBanks = 26,         // byte
  kMemoryModel = 27,   // byte: 4, packed pixels
  kBankSize = 28,      // byte
  kImagePages = 29,    // byte: pages beyond the first
  kModeReserved = 30,  // byte: 1
  kModeBytes = 256,
};

void PutWord(uint8_t* block, uint16_t at, uint16_t value) { std::memcpy(block + at, &value, 2); }
void PutFar(uint8_t* block, uint16_t at, uint16_t seg, uint16_t off) {
  PutWord(block, at, off);
  PutWord(block, uint16_t(at + 2), seg);
}

void FillInfoBlock(uint8_t* block) {
  std::memset(block, 0, kInfoBytes);
  std::memcpy(block + kInfoSignature, "VESA", 4);
  PutWord(block, kInfoVersion, kVbeVersion);
  PutFar(block, kInfoOem, kRomSeg, kRomOemOff);
  PutFar(block, kInfoModeList, kRomSeg, kRomModeListOff);
  PutWord(block, kInfoMemory, kWindowCount);
}

void FillModeBlock(uint8_t* block) {
  std::memset(block, 0, kModeBytes);
  PutWord(block, kModeAttributes, 0x001B);
  block[kWinAAttributes] = 0x07;
  PutWord(block, kWinGranularity, kWindowKb);
  PutWord(block, kWinSize, kWindowKb);
  PutWord(block, kWinASegment, kGraphicsVideoSeg);
  PutWord(block, kBytesPerLine, kWidth);
  PutWord(block, kXResolution, kWidth);
  PutWord(block, kYResolution, kHeight);
  block[kCharWidth] = 8;
  block[kCharHeight] = 16;
  block[kPlanes] = 1;
  block[kBitsPerPixel] = 8;
  block[kBanks] = 1;
  block[kMemoryModel] = 4;
  block[kImagePages] = uint8_t(kVesaMemoryBytes / (kWidth * kHeight) - 1);
  block[kModeReserved] = 1;
}

bool IsVesaMode(uint16_t mode) { return (mode & 0x1FF) == kVesaMode640x480; }

uint16_t SetModeCall(uint16_t bx) {
  bool keep_memory = (bx & 0x8000) != 0;
  if (bx & 0x4000) return kVbeFailed;  // no linear frame buffer on this card
  uint16_t mode = bx & 0x1FF;
  if (mode == kVesaMode640x480) {
    SetVesaMode(!keep_memory);
    return kVbeOk;
  }
  if (mode < 0x100 && (mode == 0x03 || mode == 0x13)) {
    BiosSetMode(uint8_t(mode | (keep_memory ? 0x80 : 0)));
    return kVbeOk;
  }
  return kVbeFailed;
}

uint16_t WindowCall(Regs& r) {
  State& s = S();
  if (r.bl != 0) return kVbeFailed;  // window A only
  if (r.bh == 1) {
    r.dx = s.vesa_window;
    return kVbeOk;
  }
  if (r.bh != 0 || r.dx >= kWindowCount) return kVbeFailed;
  FoldWindow();
  s.vesa_window = r.dx;
  LayWindow();
  return kVbeOk;
}
}  // namespace

void WriteVesaRom() {
  std::memcpy(Ptr(kRomSeg, kRomOemOff), kOemName, sizeof kOemName);
  Poke16(kRomSeg, kRomModeListOff, kVesaMode640x480);
  Poke16(kRomSeg, kRomModeListOff + 2, 0xFFFF);
}

void VesaService(Regs& r) {
  if (!Config().vesa) return;
  switch (r.al) {
    case 0x00:
      FillInfoBlock(Ptr(r.es, r.di));
      r.ax = kVbeOk;
      break;
    case 0x01:
      if (IsVesaMode(r.cx)) {
        FillModeBlock(Ptr(r.es, r.di));
        r.ax = kVbeOk;
      } else {
        r.ax = kVbeFailed;
      }
      break;
    case 0x02: r.ax = SetModeCall(r.bx); break;
    case 0x03:
      r.bx = S().vesa_mode ? kVesaMode640x480 : Peek8(kBiosDataSeg, 0x49);
      r.ax = kVbeOk;
      break;
    case 0x05: r.ax = WindowCall(r); break;
    default: r.ax = kVbeFailed; break;
  }
}

}  // namespace pc::vga::detail
