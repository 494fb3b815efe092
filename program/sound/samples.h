// The sample store: 8-bit signed samples read from an open file into extended memory, each in a block
// of its own or all appended to one growing pool.
#pragma once
#include <cstdint>

#include "pc/runtime/files.h"

// A sample in extended memory: a record on the program's heap, referenced by pointer (the heap gives it a
// paragraph, whether its fields are packed into 10 bytes or aligned in 12).
struct SampleHandle {
  uint16_t handle;  // XMS handle of the block that holds it
  uint32_t offset;  // its first byte in that block
  uint32_t length;  // bytes
};

extern bool PoolMode;
extern uint16_t SamplePool;      // XMS handle of the pool while pool mode is on
extern uint32_t PoolFillOffset;  // where the next pooled sample goes

void CreateSamplePool();
void FreeSamplePool();
// Reads length bytes at the file's position into extended memory. A failed read ends the program with
// exit code 1.
void LoadSample(pc::rt::File& file, SampleHandle*& sample, uint32_t length);
void FreeSample(SampleHandle*& sample);
