// The DSP's DMA output: its timing, the block ends and their interrupt, and the DAC's stream.
#pragma once
#include <cstdint>

namespace pc::sb::output {

void Open(int dma_channel, int irq);
void Close();
void Reset();  // stopped, speaker off, DAC at 80h, no interrupt up

void SetTimeConstant(uint8_t tc);
void SetSpeaker(bool on);
bool Speaker();
void StartSingleCycle(uint32_t length);
void StartAutoInit(uint32_t block_length);
void EndAutoInitAfterBlock();
void Halt();
void Continue();

void RaiseInterrupt();
void AcknowledgeInterrupt();

}  // namespace pc::sb::output
