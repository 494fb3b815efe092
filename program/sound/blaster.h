// The Sound Blaster driver: a continuous 8-bit mono output at about 22222 Hz from a 512-byte DMA buffer
// played as two halves of 256 samples. Each of the card's interrupts has the voice mixer render the next
// block and converts it into the half the card is not playing. The card is driven only through its
// ports, the DMA controller, the interrupt vector table and the interrupt controllers.
#pragma once
#include <array>
#include <cstdint>

#include "pc/core/memory.h"

struct BlasterSettings {
  uint16_t port = 0;
  uint8_t irq = 0;
  uint8_t dma = 0;
};

extern uint8_t DspMajor, DspMinor;
extern bool AutoInit;  // DSP 2.01 and later: auto-initialised DMA, else every block started by hand
extern bool IrqInstalled;
extern pc::FarPtr DmaBuffer;  // 512 bytes inside the 1024-byte block, never across a 64 KB page
extern uint8_t CurrentHalf;   // 1 or 2: the half the next conversion fills
extern int16_t FilterState;
// Entry v + 1024 holds clamp(v, -128, 127) + 128.
extern std::array<uint8_t, 2049> ClipTable;

bool ParseBlaster(uint16_t& port, uint8_t& irq, uint8_t& dma);
bool SbInit(uint16_t port, uint8_t irq, uint8_t dma);
void StartSoundOutput();
void StopSoundOutput();
void HaltDsp();
void ReleaseSb();
bool DspReset();
void DspWrite(uint8_t value);
uint8_t DspRead();

// Where the 512 bytes go inside a block at this linear address.
uint32_t DmaBufferLinear(uint32_t block_linear);
// The conversion of one mixed block into 256 unsigned output bytes, with the filter carried over.
void ConvertMixBuffer(uint8_t* out);
// A card that stops answering: DspWrite and DspRead give up after this many status reads.
constexpr uint32_t kDspPollLimit = 65536;
