/*
 * Turns a module file into the pattern, order and sample tables that the replay reads. LoadModule
 * reads the header, has ParseModHeader and ParseModSample interpret it, converts the patterns one
 * by one through a scratch buffer into the pattern store, and reads the sample data last, in the
 * file's own order. ModuleLoaded becomes true only after all of that, and both StartModule and
 * UnloadModule depend on it. A pattern store is used in a fixed order: initialise, then allocate
 * and store for each pattern, and free_all at the end.
 */
#include "program/sound/mod_loader.h"

#include <algorithm>
#include <cstring>

#include "pc/core/memory.h"
#include "pc/runtime/runtime.h"
#include "program/sound/mod_replay.h"
#include "program/sound/voices.h"

std::array<ModSample, kModSampleRecords> ModSamples{};
std::array<SampleHandle*, kModSampleRecords> ModSampleHandles{};
uint8_t ModChannelCount = 4;
uint8_t ModSampleCount = 31;
uint8_t SongLength = 0;
std::array<uint8_t, 256> OrderTable{};
uint16_t PatternCount = 0;
bool ModuleLoaded = false;
uint8_t LoadStatus = kModLoaded;
const PatternStoreOps* PatternStore = &HeapPatternStore;

namespace {

// Header layout of the 31-sample form; the 15-sample form keeps the sample entries where they are.
constexpr int kTitleBytes = 20;
constexpr int kSampleEntryBytes = 30;
// The tables follow one another: 20 + 31 * 30 = 950 for the song length, the orders at 952, the
// tag at 952 + 128 = 1080. With 15 samples the length is at 20 + 15 * 30 = 470 and the orders end
// at 600.
constexpr int kSongLengthAt = 950, kOrdersAt = 952, kTagAt = 1080;
constexpr int kOldSongLengthAt = 470, kOldOrdersAt = 472;
constexpr uint16_t kHeaderBytes = 1084, kOldHeaderBytes = 600;
constexpr int kOrderEntries = 128;
constexpr uint16_t kHeaderBufferBytes = 5000, kConversionBufferBytes = 6000;
constexpr uint16_t kMaxSampleBytes = 65534;  // what a 16-bit byte count holds, kept even

// Words in the file have their high byte first.
uint16_t Word(const uint8_t* at) { return uint16_t(at[0] << 8 | at[1]); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The heap store: each pattern in a heap block of its own.
std::array<pc::FarPtr, kMaxModPatterns> PatternBlocks{};
uint16_t PatternBytes = 0;

// Forgets blocks still held without freeing them, so HeapFreeAll has to come first. The size kept
// here is used for both GetMem and FreeMem, which must agree.
void HeapInitialise(uint16_t, uint16_t pattern_bytes) {
  PatternBlocks.fill(pc::FarPtr{});
  PatternBytes = pattern_bytes;
}
void HeapFreeAll() {
  for (pc::FarPtr& block : PatternBlocks) {
    if (!block.IsNull()) pc::rt::FreeMem(block, PatternBytes);
    block = pc::FarPtr{};
  }
}
bool HeapAllocate(uint16_t p) {
  if (p >= PatternBlocks.size()) return false;
  PatternBlocks[p] = pc::rt::GetMem(PatternBytes);
  return !PatternBlocks[p].IsNull();
}
void HeapStore(uint16_t p, const PatternCell* cells) { std::memcpy(pc::Ptr(PatternBlocks[p]), cells, PatternBytes); }
PatternCell* HeapGet(uint16_t p) {
  if (p >= PatternBlocks.size() || PatternBlocks[p].IsNull()) return nullptr;
  return reinterpret_cast<PatternCell*>(pc::Ptr(PatternBlocks[p]));
}

void EmptySampleRecords() {
  ModSamples.fill(ModSample{});
  ModSampleHandles.fill(nullptr);
}

// The destructor gives both scratch blocks back on every return from LoadModule, also when only
// one of them could be had.
struct Buffers {
  pc::FarPtr header, conversion;
  ~Buffers() {
    if (!header.IsNull()) pc::rt::FreeMem(header, kHeaderBufferBytes);
    if (!conversion.IsNull()) pc::rt::FreeMem(conversion, kConversionBufferBytes);
  }
};

// The sample number is split over bytes 0 and 2. The bytes 11 AC 2C 20 (hex) give period 1AC =
// 428, note 13, sample 12 hex = 18, effect C and parameter 20 hex = 32.
PatternCell ConvertNote(const uint8_t* b) {
  PatternCell cell{};
  cell.period = uint16_t((b[0] & 0x0F) << 8 | b[1]);
  cell.note = NoteIndexOf(cell.period);
  cell.sample = uint8_t((b[0] & 0xF0) | b[2] >> 4);
  cell.effect = b[2] & 0x0F;
  cell.parameter = b[3];
  return cell;
}

// Reads the sample data. A sample longer than a 16-bit count keeps its first bytes; the rest is passed
// over so that the samples behind it are read from their own places.
void LoadSamples(pc::rt::File& file, const uint8_t* header, const ModHeaderInfo& info) {
  for (int i = 0; i < kModSampleRecords; ++i) {
    uint32_t stored =
        i >= 1 && i <= info.samples ? uint32_t(Word(header + kTitleBytes + kSampleEntryBytes * (i - 1) + 22)) * 2 : 0;
    LoadSample(file, ModSampleHandles[size_t(i)], ModSamples[size_t(i)].length);
    if (stored > ModSamples[size_t(i)].length) {
      // A count of 65535 words is 131070 bytes: 65534 are kept and the seek passes over the other
      // 65536.
      uint32_t at = 0;
      if (!pc::rt::FilePos(file, &at) || !pc::rt::Seek(file, at + stored - ModSamples[size_t(i)].length))
        pc::rt::Halt(1);
    }
  }
}

}  // namespace

const PatternStoreOps HeapPatternStore = {HeapInitialise, HeapFreeAll, HeapAllocate, HeapStore, HeapGet};

ModHeaderInfo ParseModHeader(const uint8_t* header) {
  ModHeaderInfo info;
  const uint8_t* tag = header + kTagAt;
  if (std::memcmp(tag, "M.K.", 4) == 0 || std::memcmp(tag, "M!K!", 4) == 0) {
    info.wanted_channels = 4;
  } else if (std::memcmp(tag + 1, "CHN", 3) == 0) {
    if (IsDigit(tag[0])) info.wanted_channels = tag[0] - '0';
  } else if (std::memcmp(tag + 2, "CH", 2) == 0) {
    if (IsDigit(tag[0]) && IsDigit(tag[1])) info.wanted_channels = (tag[0] - '0') * 10 + (tag[1] - '0');
  } else {
    // Without a known tag the header is taken for the 15-sample form, where these four bytes
    // already belong to the pattern data.
    info.samples = 15;
    info.header_bytes = kOldHeaderBytes;
  }
  if (info.wanted_channels > kMaxModChannels) {
    info.status = kModTooManyChannels;
    return info;
  }
  // A tag that names no channel at all leaves the module nothing to play from: it is read as four.
  info.channels = uint8_t(info.wanted_channels > 0 ? info.wanted_channels : 4);
  int orders_at = info.samples == 15 ? kOldOrdersAt : kOrdersAt;
  info.song_length = header[info.samples == 15 ? kOldSongLengthAt : kSongLengthAt];
  int highest = 0;
  // All 128 entries count, even those past the song length, because every stored pattern has to be
  // read to reach the samples behind them. An accepted entry is at most 127, so there are at most
  // 128 patterns and the store has room.
  for (int k = 0; k < kOrderEntries; ++k) {
    int entry = header[orders_at + k];
    if (entry > 127 && info.bad_order < 0) info.bad_order = k;
    highest = std::max(highest, entry);
  }
  if (info.bad_order >= 0) {
    info.status = kModBadHeader;
    return info;
  }
  info.patterns = uint16_t(highest + 1);
  return info;
}

ModSample ParseModSample(const uint8_t* header, int i) {
  const uint8_t* e = header + kTitleBytes + kSampleEntryBytes * (i - 1);
  ModSample s{};
  std::memcpy(s.name, e, 22);
  s.name[22] = 0;
  uint32_t length = std::min<uint32_t>(uint32_t(Word(e + 22)) * 2, kMaxSampleBytes);
  uint32_t loop_start = uint32_t(Word(e + 26)) * 2, loop_length = uint32_t(Word(e + 28)) * 2;
  s.length = uint16_t(length);
  s.finetune = e[24] & 0x0F;
  s.volume = e[25];
  // A loop length of 0 or 1 words means no loop. A loop that runs past the sample is cut: length
  // 1000, start 600 and loop length 800 give an end of 1000.
  if (loop_length < 3 || loop_start >= length) loop_start = loop_length = 0;
  uint32_t loop_end = loop_length ? std::min(loop_start + loop_length, length) : 0;
  s.loop_start = uint16_t(loop_start);
  s.loop_end = uint16_t(loop_end);
  return s;
}

// Expects the previous module to be unloaded already: its sample handles and pattern blocks are
// overwritten here, not freed.
void LoadModule(pc::rt::File& file) {
  LoadStatus = kModLoaded;
  Buffers buffers;
  buffers.header = pc::rt::GetMem(kHeaderBufferBytes);
  buffers.conversion = pc::rt::GetMem(kConversionBufferBytes);
  if (buffers.header.IsNull() || buffers.conversion.IsNull()) {
    LoadStatus = kModNoMemory;
    return;
  }
  const uint8_t* header = pc::Ptr(buffers.header);
  if (!pc::rt::BlockRead(file, buffers.header, kHeaderBytes, nullptr)) {
    LoadStatus = kModBadHeader;
    return;
  }
  ModHeaderInfo info = ParseModHeader(header);
  if (info.status != kModLoaded) {
    LoadStatus = info.status;
    return;
  }
  ModChannelCount = info.channels;
  ModSampleCount = info.samples;
  if (info.samples == 15) {
    uint32_t at = 0;
    // The read took 1084 bytes, 484 more than this form's header has. Stepping back makes the
    // first pattern start at byte 600 of the module.
    if (!pc::rt::FilePos(file, &at) || !pc::rt::Seek(file, at - (kHeaderBytes - kOldHeaderBytes))) {
      LoadStatus = kModBadHeader;
      return;
    }
  }
  SongLength = info.song_length;
  OrderTable.fill(0);
  std::memcpy(OrderTable.data(), header + (info.samples == 15 ? kOldOrdersAt : kOrdersAt), kOrderEntries);
  PatternCount = info.patterns;

  EmptySampleRecords();
  for (int i = 1; i <= info.samples; ++i) ModSamples[size_t(i)] = ParseModSample(header, i);

  const uint16_t cells_per_pattern = uint16_t(ModChannelCount * kRowsPerModPattern);
  PatternStore->initialise(PatternCount, uint16_t(cells_per_pattern * sizeof(PatternCell)));
  // Four channels make 256 cells: 1536 bytes converted and 1024 bytes as stored, together 2560 of
  // the 6000.
  PatternCell* converted = reinterpret_cast<PatternCell*>(pc::Ptr(buffers.conversion));
  // The stored notes are read behind the converted ones: both fit the conversion buffer.
  pc::FarPtr raw{buffers.conversion.seg, uint16_t(buffers.conversion.off + cells_per_pattern * sizeof(PatternCell))};
  for (uint16_t p = 0; p < PatternCount; ++p) {
    if (!PatternStore->allocate(p)) {
      PatternStore->free_all();
      LoadStatus = kModNoMemory;
      return;
    }
    if (!pc::rt::BlockRead(file, raw, uint16_t(cells_per_pattern * 4), nullptr)) {
      PatternStore->free_all();
      LoadStatus = kModBadHeader;
      return;
    }
    const uint8_t* notes = pc::Ptr(raw);
    for (uint16_t k = 0; k < cells_per_pattern; ++k) converted[k] = ConvertNote(notes + 4 * k);
    PatternStore->store(p, converted);
  }
  LoadSamples(file, header, info);
  ModuleLoaded = true;
}

void UnloadModule() {
  // The replay stops first, since the timer interrupt reads the patterns and the voices play the
  // samples that are freed below.
  if (ModPlaying) StopModule();
  if (!ModuleLoaded) return;
  ModuleLoaded = false;
  PatternStore->free_all();
  for (SampleHandle*& sample : ModSampleHandles) FreeSample(sample);
  EmptySampleRecords();
}

// Clears the tables without freeing what they point to, so it belongs where no module is loaded.
void InitModPlayer() {
  PatternStore = &HeapPatternStore;
  BuildRateTable();
  OrderTable.fill(0);
  ResetModChannels();
  EmptySampleRecords();
  for (int c = 0; c < kMaxModChannels; ++c) {
    SetChannelVolume(c, 0);
    StopChannel(c);
  }
  ModChannelCount = 4;
  ModPlaying = false;
  ModuleLoaded = false;
  ResetSongPosition();
}
