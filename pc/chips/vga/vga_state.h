// The adapter's internal state, shared by the register, timing, rendering and video BIOS files.
#pragma once
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "pc/core/clock.h"
#include "pc/core/interrupts.h"
#include "pc/chips/vga/vga.h"

namespace pc::vga::detail {

// Register files, indexed as on the card.
constexpr int kSeqCount = 5;
constexpr int kCrtcCount = 0x19;
constexpr int kGcCount = 9;
constexpr int kAttrCount = 0x15;

// CRTC registers the display and the BIOS look at.
enum Crtc : uint8_t {
  kHDisplayEnd = 0x01,
  kOverflow = 0x07,
  kPresetRowScan = 0x08,
  kMaxScanLine = 0x09,
  kCursorStart = 0x0A,
  kCursorEnd = 0x0B,
  kStartHigh = 0x0C,
  kStartLow = 0x0D,
  kCursorHigh = 0x0E,
  kCursorLow = 0x0F,
  kVRetraceEnd = 0x11,  // bit 7 protects registers 00h..07h
  kVDisplayEnd = 0x12,
  kOffset = 0x13,
  kUnderline = 0x14,    // bit 6: doubleword addressing
  kModeControl = 0x17,  // bit 6: byte (1) or word (0) addressing
  kLineCompare = 0x18,
};

struct Dac {
  std::array<uint8_t, 768> rgb{};  // 6-bit components
  uint8_t write_index = 0, read_index = 0;
  uint8_t write_step = 0, read_step = 0;  // which of R, G, B comes next
  uint8_t pending[3] = {};
  bool last_was_read = false;  // for the DAC state register at 3C7h
  uint8_t pixel_mask = 0xFF;
};

// How the CPU window at A000h relates to video memory. Chained: the window is the memory the display
// reads. Planar: the window holds the bytes of one plane (window_plane); what the CPU writes there is
// folded into the planes the map mask selects. Banked: the window shows one 64 KiB bank of the VESA
// frame buffer.
enum class Layout : uint8_t { kText, kChained, kPlanar, kBanked };

constexpr uint32_t kWindowBytes = 0x10000;
constexpr uint32_t kVesaMemoryBytes = 8 * kWindowBytes;  // 512 KiB, enough for 640x480 at a byte a pixel
constexpr uint16_t kVesaMode640x480 = 0x101;

// The beam (timing.cpp): the vertical timing the CRTC describes, and where the frames stand.
struct Timing {
  uint32_t lines;
  uint32_t shown_lines;
  uint32_t retrace_line;
  uint32_t retrace_lines;
  friend bool operator==(const Timing&, const Timing&) = default;
};
constexpr Timing kTiming70Hz = {449, 400, 412, 2};

struct Beam {
  Timing timing = kTiming70Hz;
  Ticks origin = 0;
  uint64_t frames = 0;
  uint64_t next_frame = 0;  // the frame whose retrace the event waits for
  EventId retrace_event = 0;
  EventId display_event = 0;
  bool running = false;
};

// A stretch of time in which the status bits stand still, worked out once at its first read: a poll loop
// reads the status many thousands of times a second, mostly inside the same stretch.
struct Stretch {
  Ticks from = 1, to = 0;  // [from, to); empty until worked out
  uint8_t status = 0;
  bool change_within_line = false;       // the change comes before the beam has moved on by a whole line
  uint64_t frame_start = 0;              // the dot at which the frame began
  uint32_t next_line = 0, next_dot = 0;  // where the change lies in it (next_line may be the next frame's 0)
};

// Where and what the last read looked: a read at the very time the last one ended is a polling loop's.
struct LastRead {
  Ticks at = ~Ticks(0);
  uint8_t status = 0;
};

// What the front ends were last told of the picture (display_version.cpp).
struct Inputs {
  uint8_t misc = 0, attr_shown = 0, pixel_mask = 0;
  std::array<uint8_t, kSeqCount> seq{};
  std::array<uint8_t, kCrtcCount> crtc{};
  std::array<uint8_t, kGcCount> gc{};
  std::array<uint8_t, kAttrCount> attr{};
  std::array<uint8_t, 768> dac{};  // in text mode only the 16 text colours' entries and the border's
  Layout layout = Layout::kText;
  friend bool operator==(const Inputs&, const Inputs&) = default;
};

// The blink phases, where they show: -1 when no cursor is on screen or nothing on screen blinks.
struct Phases {
  int cursor = -1;
  int chars = -1;
  friend bool operator==(const Phases&, const Phases&) = default;
};

struct Seen {
  bool valid = false;
  Inputs inputs;
  Phases phases;
  bool blinks = false;  // a blinking cell is on screen, as of the last look at the cells
  std::vector<uint8_t> memory;
  std::vector<uint8_t> font;
  uint64_t version = 0;
  std::vector<FrameRows> changed{{0, INT_MAX}};
};

// Everything the adapter holds, in one record: its registers, memory and DAC, the beam, and what the
// front ends were last told; a reboot starts it afresh.
struct State {
  uint8_t misc = 0x67;
  uint8_t seq_index = 0;
  std::array<uint8_t, kSeqCount> seq{};
  uint8_t crtc_index = 0;
  std::array<uint8_t, kCrtcCount> crtc{};
  uint8_t gc_index = 0;
  std::array<uint8_t, kGcCount> gc{};
  uint8_t attr_index = 0x20;  // bit 5: the palette is shown (not being programmed)
  bool attr_flip_data = false;
  std::array<uint8_t, kAttrCount> attr{};
  Dac dac;
  std::array<uint8_t, 768> shown_dac{};  // the DAC as at the last vertical retrace
  // Video memory as four 64 KiB planes. In the chained modes and the odd/even text mode the CPU window in
  // the address space is the memory the display reads; the planes hold what the CPU does not see
  // directly (the character generator in plane 2) and will carry the unchained mode.
  std::array<std::array<uint8_t, 65536>, 4> planes{};
  // The window as last laid out (planes.cpp), and the VESA side of the card.
  Layout laid = Layout::kText;
  int window_plane = 0;
  bool window_away = false;  // the unchained window is not filled in: the host fills it at the first touch
  bool card_writes = false;  // the program wrote through the card since the unchained mode began
  bool window_held = false;  // the program touches the window only through the card until it lets go
  // Every byte of the four planes is zero, as a graphics mode set leaves them: a clear of zeros over them,
  // or a layout change from a window of zeros, has nothing to move.
  bool planes_clear = false;
  uint16_t window_bank = 0;
  bool vesa_mode = false;    // mode 101h set through the VESA BIOS; any standard mode set ends it
  uint16_t vesa_window = 0;  // window A's position in 64 KiB units
  std::array<uint8_t, kVesaMemoryBytes> vesa_memory{};
  Beam beam;
  Stretch stretch;
  LastRead last_read;
  Seen seen;
};

// At a fixed address, so that every register access and status read reaches it without a load.
extern State state_record;
inline State& S() { return state_record; }

// The video BIOS ROM: its signature and the ROM fonts, where font information calls point.
constexpr uint16_t kRomSeg = 0xC000;
constexpr uint16_t kRomFont8x16Off = 0x1000;  // 256 x 16 bytes
constexpr uint16_t kRomFont8x8Off = 0x2000;   // 256 x 8 bytes

// Registers decoded.
inline bool ColourIo() { return (S().misc & 1) != 0; }
inline bool GraphicsMode() { return (S().gc[6] & 1) != 0; }
inline bool Chain4() { return (S().seq[4] & 0x08) != 0; }
inline int CharHeight() { return (S().crtc[kMaxScanLine] & 0x1F) + 1; }
inline bool DoubleScan() { return (S().crtc[kMaxScanLine] & 0x80) != 0; }
inline int Columns() { return S().crtc[kHDisplayEnd] + 1; }
inline bool NineDotCells() { return (S().seq[1] & 1) == 0; }
inline uint16_t StartAddress() { return uint16_t(S().crtc[kStartHigh] << 8 | S().crtc[kStartLow]); }
inline uint16_t CursorLocation() { return uint16_t(S().crtc[kCursorHigh] << 8 | S().crtc[kCursorLow]); }
int DisplayedLines();  // vertical display end + 1
int LineCompare();     // 10 bits

// The memory address (in CRTC address units) and row scan shown on display scan line y.
struct ScanSource {
  uint32_t row_address;
  int row_scan;
};
ScanSource SourceOfScanLine(int y);

// Text memory: a cell's character and attribute as the CRTC address reaches them.
uint8_t TextChar(uint32_t address);
uint8_t TextAttr(uint32_t address);

// Timing (timing.cpp).
void StartTiming();
void StopTiming();
uint8_t InputStatus();      // bits 0 and 3 at the current time
Ticks NextStatusChange();   // when bit 0 or bit 3 next changes
uint8_t ReadInputStatus();  // a program's read of the status register, with the time it takes
// Just after a read of a loop waiting for (status & mask) == want: the reads that follow and cannot end
// it, up to the next event, passed over with their time.
void SkipStatusReads(uint8_t mask, uint8_t want);
// Of the next `count` blanking starts a loop waiting for them one by one would run into, those in the
// shown lines before the next event, passed over with their reads' time where the reads' course follows
// from the beam alone (just after a read at a blanking start, or at a first look at a shown line's
// display). Returns how many.
uint32_t SkipBlankingStarts(uint32_t count);
uint64_t Frames();

// The CPU window (planes.cpp): fold what the CPU wrote into video memory before a register that decides
// where writes go changes, then lay the window out again for the new register values.
Layout WindowLayout();  // as the registers say now
// The plane the unchained window stands for, as the registers say now: the one the map mask selects
// when it selects one, else the one the read map names. Asked at every map-mask change.
inline int WindowPlane() {
  static constexpr int8_t kOnly[16] = {-1, 0, 1, -1, 2, -1, -1, -1, 3, -1, -1, -1, -1, -1, -1, -1};
  int only = kOnly[S().seq[2] & 0x0F];
  return only >= 0 ? only : S().gc[4] & 3;
}
void FoldWindow();
void LayWindow();
void WriteThroughCard(uint16_t off, uint8_t value);                            // the write path behind pc::PokeVideo8
void WriteRunThroughCard(uint16_t off, const uint8_t* bytes, uint16_t count);  // behind pc::PokeVideoRun
void FillThroughCard(uint16_t off, uint8_t value, uint32_t count);             // behind pc::FillVideo
void HoldWindow(bool hold);                                                    // behind pc::HoldVideoWindow
void ForgetWindow();  // before the state goes: the host stops guarding the window

// The beam follows the vertical timing the CRTC registers describe (timing.cpp).
void RetimeBeam();

// Ports (registers.cpp).
void RegisterAdapterPorts();
void UnregisterAdapterPorts();
void WriteCrtc(uint8_t index, uint8_t value);  // honours the write protection, as a program's write does

bool MonoAdapter();  // the machine has a VGA with a monochrome display

// Modes and fonts (modes.cpp).
void CopyRomFonts();
bool SetMode(uint8_t mode, bool clear);  // false: not a mode this card's BIOS offers
void SetVesaMode(bool clear);            // mode 101h
void LoadFont(const uint8_t* glyphs, int first, int count, int bytes_per_char, int block);

// The video BIOS (bios_video.cpp).
void InstallVideoBios();
void BiosSetMode(uint8_t al);  // INT 10h AH=00h

// The VESA BIOS extension, INT 10h AH=4Fh (vesa.cpp).
void VesaService(pc::Regs& r);
void WriteVesaRom();  // the information block's OEM name and mode list

}  // namespace pc::vga::detail
