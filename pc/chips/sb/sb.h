// A Sound Blaster's digital sound processor at the base port the BLASTER string names.
//
//   base+6   reset: write 1, then 0; the DSP then has AAh ready to read
//   base+0Ah read data (the oldest byte the DSP has ready; the last one again when there is none)
//   base+0Ch write: a command or its argument; read: write status, bit 7 = busy (never busy here)
//   base+0Eh read status: bit 7 = data ready; the read also acknowledges the 8-bit interrupt
//
// Commands: E1h version (two bytes: major, minor), D1h/D3h speaker on/off, D8h speaker status (2.00+),
// 40h time constant tc (one sample every 256 - tc microseconds), 14h lo hi single-cycle 8-bit output of
// lo hi + 1 bytes, 48h lo hi block size (2.00+), 1Ch auto-initialised 8-bit output of that block, over and
// over (2.00+), DAh end auto-initialised output after this block (2.00+), D0h halt, D4h continue, F2h
// interrupt now. Any other byte, and a command the version lacks, does nothing.
//
// Output takes one byte a sample from the card's DMA channel (silence is 80h). At every block end the
// card raises its IRQ line; the line stays up, and no further interrupt reaches the controllers, until the
// read status port is read. A DMA channel that does not deliver (masked) stalls the output until the
// channel is unmasked. The card's DAC plays through pc/audio, silent while the speaker is off.
#pragma once
#include <cstdint>
#include <string_view>

namespace pc::sb {

void Init();
void Shutdown();

struct CardSettings {
  uint16_t port = 0x220;
  int irq = 5;  // the line the card drives on the AT bus: IRQ 2 arrives as IRQ 9
  int dma = 1;
  uint8_t version_major = 3, version_minor = 2;
};

// Where the card a BLASTER string describes sits: A (hex port), I (2..15), D (0..3), T (card type, giving
// the DSP version real cards of that type report: T1 1.05, T3 2.01, T2/T4/T5 3.02, T6 4.05, else 3.02).
// A field that is missing or out of range leaves the card at its factory setting (220h, IRQ 5, DMA 1):
// a wrong variable does not move the card's jumpers.
CardSettings CardFromBlaster(std::string_view blaster);

bool Present();
const CardSettings& Card();

}  // namespace pc::sb
