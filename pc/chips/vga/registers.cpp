// The card's I/O ports: miscellaneous output, sequencer, graphics controller, attribute controller, DAC,
// CRT controller and input status. The CRTC and the status register answer at 3Dxh or 3Bxh as the
// miscellaneous output register's I/O address select bit says.
#include "pc/core/interrupts.h"
#include "pc/core/ports.h"
#include "pc/chips/vga/vga_state.h"

namespace pc::vga::detail {
namespace {

// Port map.
constexpr uint16_t kAttrPort = 0x3C0;      // index/data write, index read
constexpr uint16_t kAttrReadPort = 0x3C1;  // data read
constexpr uint16_t kMiscWritePort = 0x3C2;
constexpr uint16_t kSeqIndexPort = 0x3C4;
constexpr uint16_t kSeqDataPort = 0x3C5;
constexpr uint16_t kDacMaskPort = 0x3C6;
constexpr uint16_t kDacReadIndexPort = 0x3C7;  // write: read index; read: DAC state
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;
constexpr uint16_t kMiscReadPort = 0x3CC;
constexpr uint16_t kGcIndexPort = 0x3CE;
constexpr uint16_t kGcDataPort = 0x3CF;
constexpr uint16_t kMonoCrtcIndex = 0x3B4, kMonoStatus = 0x3BA;
constexpr uint16_t kColourCrtcIndex = 0x3D4, kColourStatus = 0x3DA;

// Which register bits exist; the rest read back as 0.
constexpr uint8_t kSeqMask[kSeqCount] = {0x03, 0x3D, 0x0F, 0x3F, 0x0E};
constexpr uint8_t kGcMask[kGcCount] = {0x0F, 0x0F, 0x0F, 0x1F, 0x03, 0x7B, 0x0F, 0x0F, 0xFF};

bool PortIsLive(uint16_t port) {
  bool mono_port = (port & 0xFFF0) == 0x3B0;
  return mono_port != ColourIo();
}

uint8_t ReadStatus() {
  S().attr_flip_data = false;
  return ReadInputStatus();
}

uint8_t InCrtcStatus(uint16_t port) {
  if (!PortIsLive(port)) return UndecodedRead();
  State& s = S();
  switch (port & 0x0F) {
    case 0x4: return s.crtc_index;
    case 0x5: return s.crtc_index < kCrtcCount ? s.crtc[s.crtc_index] : 0xFF;
    case 0xA: return ReadStatus();
    default: return 0xFF;
  }
}

// The reads InCrtcStatus would make, one after another, less those the beam says cannot end the wait.
uint8_t WaitStatus(uint16_t port, uint8_t mask, uint8_t want) {
  for (;;) {
    bool live = PortIsLive(port);
    uint8_t value = live ? ReadStatus() : UndecodedRead();
    if ((value & mask) == want) return value;
    if (live) SkipStatusReads(mask, want);
  }
}

// Waits for the starts of blanking intervals run from edge to edge where nothing can come between them.
void WaitStatusEdges(uint16_t port, uint8_t mask, uint32_t count) {
  constexpr uint8_t kDisplayDisabled = 0x01;
  while (count > 0) {
    if (mask == kDisplayDisabled && PortIsLive(port)) {
      if (uint32_t passed = SkipBlankingStarts(count)) {
        S().attr_flip_data = false;
        count -= passed;
        continue;
      }
    }
    WaitStatus(port, mask, 0);
    WaitStatus(port, mask, mask);
    --count;
  }
}

void OutCrtcStatus(uint16_t port, uint8_t value) {
  if (!PortIsLive(port)) return;
  State& s = S();
  switch (port & 0x0F) {
    case 0x4: s.crtc_index = value & 0x3F; break;
    case 0x5: WriteCrtc(s.crtc_index, value); break;
    default: break;  // feature control: nothing behind it
  }
}

void WriteDacData(uint8_t value) {
  Dac& d = S().dac;
  d.pending[d.write_step] = value & 0x3F;
  if (++d.write_step == 3) {
    for (int i = 0; i < 3; ++i) d.rgb[d.write_index * 3 + i] = d.pending[i];
    d.write_step = 0;
    ++d.write_index;
  }
  d.last_was_read = false;
}

uint8_t ReadDacData() {
  Dac& d = S().dac;
  uint8_t value = d.rgb[d.read_index * 3 + d.read_step];
  if (++d.read_step == 3) {
    d.read_step = 0;
    ++d.read_index;
  }
  d.last_was_read = true;
  return value;
}

void WriteAttr(uint8_t value) {
  State& s = S();
  if (!s.attr_flip_data) {
    s.attr_index = value & 0x3F;
  } else if ((s.attr_index & 0x1F) < kAttrCount) {
    uint8_t reg = s.attr_index & 0x1F;
    s.attr[reg] = reg < 0x10 ? (value & 0x3F) : value;
  }
  s.attr_flip_data = !s.attr_flip_data;
}

// The map mask, the memory mode, the read map and the graphics/text switch decide where the CPU's
// window writes land: what was written under the old value is folded in first.
void WriteRouting(uint8_t& reg, uint8_t value, bool routes_window) {
  if (!routes_window || reg == value) {
    reg = value;
    return;
  }
  State& s = S();
  if (s.window_away && (&reg == &s.seq[2] || &reg == &s.gc[4])) {
    // Nothing is in the unfilled window to fold, and the layout stays: only the plane it stands for moves.
    reg = value;
    s.window_plane = WindowPlane();
    return;
  }
  FoldWindow();
  reg = value;
  LayWindow();
}

uint8_t InGeneral(uint16_t port) {
  State& s = S();
  switch (port) {
    case kAttrPort: return s.attr_index;
    case kAttrReadPort: return (s.attr_index & 0x1F) < kAttrCount ? s.attr[s.attr_index & 0x1F] : 0;
    case kSeqIndexPort: return s.seq_index;
    case kSeqDataPort: return s.seq_index < kSeqCount ? s.seq[s.seq_index] : 0xFF;
    case kDacMaskPort: return s.dac.pixel_mask;
    case kDacReadIndexPort: return s.dac.last_was_read ? 0x03 : 0x00;
    case kDacWriteIndexPort: return s.dac.write_index;
    case kDacDataPort: return ReadDacData();
    case kMiscReadPort: return s.misc;
    case kGcIndexPort: return s.gc_index;
    case kGcDataPort: return s.gc_index < kGcCount ? s.gc[s.gc_index] : 0xFF;
    default: return 0xFF;
  }
}

void OutGeneral(uint16_t port, uint8_t value) {
  State& s = S();
  switch (port) {
    case kAttrPort: WriteAttr(value); break;
    case kMiscWritePort: s.misc = value; break;
    case kDacMaskPort: s.dac.pixel_mask = value; break;
    case kDacReadIndexPort:
      s.dac.read_index = value;
      s.dac.read_step = 0;
      s.dac.last_was_read = true;
      break;
    case kDacWriteIndexPort:
      s.dac.write_index = value;
      s.dac.write_step = 0;
      s.dac.last_was_read = false;
      break;
    case kDacDataPort: WriteDacData(value); break;
    case kGcIndexPort: s.gc_index = value & 0x0F; break;
    case kGcDataPort:
      if (s.gc_index < kGcCount) {
        WriteRouting(s.gc[s.gc_index], value & kGcMask[s.gc_index], s.gc_index == 4 || s.gc_index == 6);
      }
      break;
    default: break;
  }
}
// The sequencer's two ports on their own: a program drawing a plane at a time writes them at every pixel.
void OutSeqIndex(uint16_t, uint8_t value) { S().seq_index = value & 0x07; }
void OutSeqData(uint16_t, uint8_t value) {
  State& s = S();
  if (s.seq_index < kSeqCount) {
    WriteRouting(s.seq[s.seq_index], value & kSeqMask[s.seq_index], s.seq_index == 2 || s.seq_index == 4);
  }
}
}  // namespace

void WriteCrtc(uint8_t index, uint8_t value) {
  State& s = S();
  if (index >= kCrtcCount) return;
  bool protect = (s.crtc[kVRetraceEnd] & 0x80) != 0;
  if (protect && index < 0x07) return;
  if (protect && index == kOverflow) {
    // Line compare bit 8 stays writable under the protection, which is what the split screen relies on.
    s.crtc[kOverflow] = uint8_t((s.crtc[kOverflow] & ~0x10) | (value & 0x10));
    return;
  }
  s.crtc[index] = value;
  if (index == 0x06 || index == kOverflow || index == 0x10 || index == kVRetraceEnd || index == kVDisplayEnd) {
    RetimeBeam();
  }
}

void RegisterAdapterPorts() {
  RegisterPorts(0x3C0, 0x3CF, InGeneral, OutGeneral);
  RegisterPorts(kSeqIndexPort, kSeqIndexPort, InGeneral, OutSeqIndex);
  RegisterPorts(kSeqDataPort, kSeqDataPort, InGeneral, OutSeqData);
  RegisterPorts(kMonoCrtcIndex, kMonoCrtcIndex + 1, InCrtcStatus, OutCrtcStatus);
  RegisterPorts(kMonoStatus, kMonoStatus, InCrtcStatus, OutCrtcStatus);
  RegisterPorts(kColourCrtcIndex, kColourCrtcIndex + 1, InCrtcStatus, OutCrtcStatus);
  RegisterPorts(kColourStatus, kColourStatus, InCrtcStatus, OutCrtcStatus);
  SetPortWait(kMonoStatus, WaitStatus);
  SetPortWait(kColourStatus, WaitStatus);
  SetPortEdgeWait(kMonoStatus, WaitStatusEdges);
  SetPortEdgeWait(kColourStatus, WaitStatusEdges);
}

void UnregisterAdapterPorts() {
  UnregisterPorts(0x3C0, 0x3CF);
  UnregisterPorts(kMonoCrtcIndex, kMonoCrtcIndex + 1);
  UnregisterPorts(kMonoStatus, kMonoStatus);
  UnregisterPorts(kColourCrtcIndex, kColourCrtcIndex + 1);
  UnregisterPorts(kColourStatus, kColourStatus);
}

}  // namespace pc::vga::detail
