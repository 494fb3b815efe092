// Modules in the classic four-channel tracker format: the loader's records, the pattern store, the
// period table, and the loading and unloading of a module. The replay (mod_replay.h) plays what is here.
#pragma once
#include <array>
#include <cstdint>

#include "pc/runtime/files.h"
#include "program/sound/samples.h"

constexpr int kModSampleRecords = 32;  // record 0 is always empty
constexpr int kRowsPerModPattern = 64;
constexpr int kMaxModChannels = 4;
constexpr int kMaxModPatterns = 129;

struct ModSample {
  char name[23];
  uint16_t length;      // bytes
  uint16_t loop_start;  // bytes
  uint16_t loop_end;    // bytes after the loop; 0 when it does not loop
  uint8_t finetune;     // row of PeriodTable
  uint8_t volume;       // 0..64
};

#pragma pack(push, 1)
struct PatternCell {
  uint16_t period;  // 0: none
  uint8_t note;     // 1..48: the period's place in row 0 of PeriodTable; 0 when it is not there
  uint8_t sample;   // 0: none
  uint8_t effect;
  uint8_t parameter;
};
#pragma pack(pop)
static_assert(sizeof(PatternCell) == 6);

// Where the converted patterns live; a table of operations so that another store can be put in.
struct PatternStoreOps {
  void (*initialise)(uint16_t count, uint16_t pattern_bytes);
  void (*free_all)();
  bool (*allocate)(uint16_t pattern);
  void (*store)(uint16_t pattern, const PatternCell* cells);
  PatternCell* (*get)(uint16_t pattern);
};
extern const PatternStoreOps* PatternStore;
extern const PatternStoreOps HeapPatternStore;

enum ModLoadStatus : uint8_t { kModLoaded = 0, kModTooManyChannels = 1, kModBadHeader = 2, kModNoMemory = 3 };

extern std::array<ModSample, kModSampleRecords> ModSamples;
extern std::array<SampleHandle*, kModSampleRecords> ModSampleHandles;
extern uint8_t ModChannelCount;  // 1..4
extern uint8_t ModSampleCount;   // 15 or 31
extern uint8_t SongLength;
extern std::array<uint8_t, 256> OrderTable;  // the module fills 128; the rest stay 0
extern uint16_t PatternCount;
extern bool ModuleLoaded;
extern uint8_t LoadStatus;

// 16 rows of 48 periods: rows 0..7 for finetunes 0..+7, rows 8..15 for -8..-1.
using PeriodRow = std::array<uint16_t, 48>;
extern const std::array<PeriodRow, 16> PeriodTable;

// Reads the module at the file's position; LoadStatus tells how it went. A failure leaves no module.
void LoadModule(pc::rt::File& file);
void UnloadModule();
void InitModPlayer();

// The 1084-byte header's reading, shared with the issue builder's check of module files.
struct ModHeaderInfo {
  uint8_t status = kModLoaded;  // kModTooManyChannels or kModBadHeader when the header is refused
  uint8_t channels = 4;
  uint8_t samples = 31;
  uint16_t header_bytes = 1084;  // 600 for the 15-sample form
  uint8_t song_length = 0;
  uint16_t patterns = 0;
  int bad_order = -1;  // the first order entry above 127
  int wanted_channels = 4;
};
ModHeaderInfo ParseModHeader(const uint8_t* header);
// The sample entry i (1..31) of a header, as the loader keeps it.
ModSample ParseModSample(const uint8_t* header, int i);
// Position of a period in row 0 of PeriodTable (1..48), 0 when it is not there.
uint8_t NoteIndexOf(uint16_t period);
