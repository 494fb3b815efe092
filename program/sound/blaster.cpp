/*
 * Drives a Sound Blaster: mixed samples are converted to bytes in a 512-byte buffer of two halves,
 * which DMA feeds to the card. SbInit must succeed before StartSoundOutput, since it fills in the
 * port, interrupt and DMA settings the rest uses and installs the interrupt handler. From then on
 * the interrupt at the end of a block mixes more sound. DSP versions above 2.00 run on by
 * themselves; older ones are restarted for each block.
 */
#include "program/sound/blaster.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pc/core/interrupts.h"
#include "pc/core/ports.h"
#include "pc/runtime/runtime.h"
#include "pc/runtime/runtime.h"
#include "program/sound/voices.h"

uint8_t DspMajor = 0, DspMinor = 0;
bool AutoInit = false;
bool IrqInstalled = false;
pc::FarPtr DmaBuffer;
uint8_t CurrentHalf = 1;
int16_t FilterState = 0;
std::array<uint8_t, 2049> ClipTable{};

namespace {

constexpr uint8_t kCmdTimeConstant = 0x40, kCmdBlockSize = 0x48, kCmdAutoInitOutput = 0x1C,
                  kCmdSingleCycleOutput = 0x14, kCmdHaltDma = 0xD0, kCmdSpeakerOn = 0xD1, kCmdSpeakerOff = 0xD3,
                  kCmdVersion = 0xE1;
constexpr uint8_t kTimeConstant = 256 - 1000000 / kOutputRate;  // 211
constexpr uint8_t kDspReady = 0xAA;

struct Ports {
  uint16_t reset, read_data, write, read_status;
} Dsp;

struct IrqSetup {
  uint8_t vector, mask_bit;
  uint16_t mask_port;
} Irq;

struct DmaSetup {
  uint8_t channel, address_port, count_port, page_port, mask_value, unmask_value, mode_value;
} Dma;

constexpr uint16_t kDmaMaskPort = 0x0A, kDmaFlipFlopPort = 0x0C, kDmaModePort = 0x0B;
constexpr uint8_t kPagePorts[4] = {0x87, 0x83, 0x81, 0x82};

uint16_t TransferLength = 0;
pc::FarPtr DmaBlock;
constexpr uint32_t kDmaBlockBytes = 1024;
pc::IntHandler SavedVector;
pc::rt::ExitProcedure SavedExitProc = nullptr;

uint32_t Linear(pc::FarPtr p) { return p.Linear(); }

void ProgramDma(uint32_t linear, uint16_t count_minus_one) {
  // The channel is masked while its registers change, and the flip-flop is reset so that the first
  // byte of each pair is taken as the low one.
  pc::Out8(kDmaMaskPort, Dma.mask_value);
  pc::Out8(kDmaFlipFlopPort, 0);
  pc::Out8(kDmaModePort, Dma.mode_value);
  pc::Out8(Dma.address_port, uint8_t(linear));
  pc::Out8(Dma.address_port, uint8_t(linear >> 8));
  pc::Out8(Dma.count_port, uint8_t(count_minus_one));
  pc::Out8(Dma.count_port, uint8_t(count_minus_one >> 8));
  pc::Out8(Dma.page_port, uint8_t(linear >> 16));
  pc::Out8(kDmaMaskPort, Dma.unmask_value);
}

uint8_t* Half(uint8_t half) { return pc::Ptr(Linear(DmaBuffer) + (half == 1 ? 0u : 256u)); }

void StartSingleCycleBlock() {
  DspWrite(kCmdSingleCycleOutput);
  DspWrite(0xFF);
  DspWrite(0x00);
}

void SwitchHalf() { CurrentHalf = CurrentHalf == 1 ? 2 : 1; }

void BlasterInterrupt(pc::Regs&) {
  // A single-cycle transfer stops after its block, so the next is started before anything slower;
  // what is converted here was mixed on the previous interrupt.
  if (!AutoInit) {
    ProgramDma(Linear(DmaBuffer) + (CurrentHalf == 1 ? 0u : 256u), 255);
    StartSingleCycleBlock();
    ConvertMixBuffer(Half(CurrentHalf));
    SwitchHalf();
  }
  RetireVoices();
  MixVoices();
  // In auto-init mode the card is already playing the other half, so the fresh mix goes into the
  // half it has just finished.
  if (AutoInit) {
    ConvertMixBuffer(Half(CurrentHalf));
    SwitchHalf();
  }
  // Reading the status port acknowledges the interrupt on the card, which the two controller
  // writes below do not do.
  pc::In8(Dsp.read_status);
  pc::Out8(0xA0, 0x20);
  pc::Out8(0x20, 0x20);
}

void InstallHandler() {
  pc::Cli();
  pc::Out8(Irq.mask_port, uint8_t(pc::In8(Irq.mask_port) | Irq.mask_bit));
  SavedVector = pc::GetVector(Irq.vector);
  pc::SetVector(Irq.vector, BlasterInterrupt);
  pc::Out8(Irq.mask_port, uint8_t(pc::In8(Irq.mask_port) & ~Irq.mask_bit));
  pc::Sti();
  IrqInstalled = true;
}

void RemoveHandler() {
  pc::Cli();
  pc::Out8(Irq.mask_port, uint8_t(pc::In8(Irq.mask_port) | Irq.mask_bit));
  pc::SetVector(Irq.vector, SavedVector);
  SavedVector = nullptr;
  pc::Sti();
  IrqInstalled = false;
}

void BlasterExit() {
  pc::rt::ExitProc = SavedExitProc;
  HaltDsp();
  ReleaseSb();
}

// The number after a field's letter, cut at the first blank; 255 when it is missing or does not convert.
uint32_t Field(const std::string& text, char letter, int base) {
  size_t at = text.find(letter);
  if (at == std::string::npos) return 255;
  // With no blank after the number, npos makes the count reach to the end of the text.
  std::string digits = text.substr(at + 1, text.find(' ', at + 1) - (at + 1));
  if (digits.empty() || digits.size() > 4) return 255;
  uint32_t value = 0;
  for (char c : digits) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    if (d >= base) return 255;
    value = value * uint32_t(base) + uint32_t(d);
  }
  return value;
}

}  // namespace

bool ParseBlaster(uint16_t& port, uint8_t& irq, uint8_t& dma) {
  std::string text = pc::rt::GetEnv("BLASTER");
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  // A220 I5 D1 gives port 0x220, IRQ 5 and DMA channel 1.
  uint32_t a = Field(text, 'A', 16), i = Field(text, 'I', 10), d = Field(text, 'D', 10);
  port = uint16_t(a);
  irq = uint8_t(i);
  dma = uint8_t(d);
  // The interrupt setup covers IRQ 0..15 and the page table channels 0..3: anything else names no card
  // this driver can reach.
  return !text.empty() && a != 255 && i <= 15 && d <= 3;
}

bool DspReset() {
  pc::Out8(Dsp.reset, 1);
  pc::rt::Delay(1);
  pc::Out8(Dsp.reset, 0);
  // The ready byte must come within the first 100 reads; otherwise the countdown is 0 and the
  // reset has failed.
  int countdown = 100;
  for (;;) {
    uint8_t value = DspRead();
    if (value == kDspReady || countdown == 0) break;
    --countdown;
  }
  return countdown > 0;
}

void DspWrite(uint8_t value) {
  // Bit 7 is set while the DSP is busy. The poll limit keeps a missing card from hanging the
  // program; the byte is then written anyway.
  for (uint32_t polls = 0; polls < kDspPollLimit && (pc::In8(Dsp.write) & 0x80); ++polls) {}
  pc::Out8(Dsp.write, value);
}

uint8_t DspRead() {
  for (uint32_t polls = 0; polls < kDspPollLimit && !(pc::In8(Dsp.read_status) & 0x80); ++polls) {}
  return pc::In8(Dsp.read_data);
}

bool SbInit(uint16_t port, uint8_t irq, uint8_t dma) {
  Dsp = {uint16_t(port + 6), uint16_t(port + 0x0A), uint16_t(port + 0x0C), uint16_t(port + 0x0E)};
  if (!DspReset()) return false;
  DspWrite(kCmdVersion);
  DspMajor = DspRead();
  DspMinor = DspRead();
  // Version 2.01 gives 201 and uses auto-init; 2.00 gives 200 and does not.
  AutoInit = DspMajor * 100 + DspMinor > 200;
  uint8_t line = irq & 7;
  // IRQ 5 is vector 0x0D and mask bit 0x20 at port 0x21; IRQ 10 is vector 0x72 and mask bit 0x04
  // at port 0xA1.
  Irq = {uint8_t(irq < 8 ? irq + 8 : irq + 0x68), uint8_t(1u << line), uint16_t(irq < 8 ? 0x21 : 0xA1)};
  Dma = {dma,
         uint8_t(2 * dma),
         uint8_t(2 * dma + 1),
         kPagePorts[dma & 3],
         uint8_t(dma + 4),
         dma,
         uint8_t((AutoInit ? 0x58 : 0x48) + dma)};
  TransferLength = AutoInit ? 512 : 256;
  InstallHandler();
  SavedExitProc = pc::rt::ExitProc;
  pc::rt::ExitProc = BlasterExit;
  return true;
}

// This DMA cannot cross a 64 KB boundary. For a block at 0x1FE80, 0xFE80 + 512 passes 0x10000, so
// the buffer starts 512 bytes on, at 0x20080; the 1024-byte block has room for either choice.
uint32_t DmaBufferLinear(uint32_t block_linear) {
  return (block_linear & 0xFFFF) + 512 >= 0x10000 ? block_linear + 512 : block_linear;
}

void ConvertMixBuffer(uint8_t* out) {
  int32_t filter = FilterState;
  // A silent block: the filter halves its way to rest (0, or -1 from below, where the shift stays) and
  // every byte after that is the same.
  if (std::all_of(MixBuffer.begin(), MixBuffer.end(), [](int16_t v) { return v == 0; })) {
    int i = 0;
    for (; i < kBlockSamples && filter != 0 && filter != -1; ++i) {
      filter >>= 1;
      out[i] = ClipTable[size_t(std::clamp(filter, -1024, 1024) + 1024)];
    }
    std::memset(out + i, ClipTable[size_t(filter + 1024)], size_t(kBlockSamples - i));
    FilterState = int16_t(filter);
    return;
  }
  for (int i = 0; i < kBlockSamples; ++i) {
    // A low-pass filter: each output is the mean of the sample and the previous output, so from
    // rest a steady 200 gives 100, 150, 175. Its state carries over to the next block.
    filter = (filter + MixBuffer[size_t(i)]) >> 1;
    // Eight voices at full volume stay inside the table; the bound only keeps a stray volume harmless.
    int32_t index = filter < -1024 ? -1024 : filter > 1024 ? 1024 : filter;
    out[i] = ClipTable[size_t(index + 1024)];
  }
  FilterState = int16_t(filter);
}

void StartSoundOutput() {
  ClearVoices();
  DmaBlock = pc::rt::GetMem(kDmaBlockBytes);
  uint32_t linear = DmaBufferLinear(Linear(DmaBlock));
  DmaBuffer = pc::FarPtr{uint16_t(linear & 15), uint16_t(linear >> 4)};
  for (int i = 0; i < 512; ++i) pc::Ptr(linear)[i] = 0x80;
  // Clips to the signed byte range and shifts to unsigned: 300 becomes 255 and -5 becomes 123.
  for (int v = -1024; v <= 1024; ++v)
    ClipTable[size_t(v + 1024)] = uint8_t((v < -128 ? -128 : v > 127 ? 127 : v) + 128);
  MixBuffer.fill(0);
  FilterState = 0;
  CurrentHalf = 1;
  ProgramDma(linear, uint16_t(TransferLength - 1));
  DspWrite(kCmdSpeakerOn);
  DspWrite(kCmdTimeConstant);
  DspWrite(kTimeConstant);
  if (AutoInit) {
    DspWrite(kCmdBlockSize);
    DspWrite(0xFF);
    DspWrite(0x00);
    DspWrite(kCmdAutoInitOutput);
  } else {
    StartSingleCycleBlock();
  }
}

void HaltDsp() {
  DspWrite(kCmdHaltDma);
  DspWrite(kCmdSpeakerOff);
  pc::Out8(kDmaMaskPort, Dma.mask_value);
}

void StopSoundOutput() {
  // The transfer is halted before its memory is freed.
  HaltDsp();
  if (!DmaBlock.IsNull()) pc::rt::FreeMem(DmaBlock, kDmaBlockBytes);
  DmaBlock = {};
  DmaBuffer = {};
}

void ReleaseSb() {
  if (IrqInstalled) RemoveHandler();
  DspReset();
}
