// The GIF decoder: one non-interlaced image behind a global colour table, decoded straight into video
// memory. The file is read in chunks that share one 64 KB buffer with their compacted form (the image
// data with the sub-block length bytes taken out), so that the byte reader never counts blocks.
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "pc/core/ports.h"
#include "program/pictures/picture_modes.h"
#include "program/pictures/pictures.h"

Palette GifPalette{};

namespace {

// The buffer: raw chunk bytes first, their compacted image data behind them.
constexpr uint16_t kChunkBytes = 32756;
constexpr uint16_t kCompactedAt = 32756;
constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeSize = 12;
// The code window loads up to three bytes at once, so it may look this far past the end of the data
// for the end code; a reader that goes further is reading a picture that lacks its end.
constexpr uint16_t kLookAhead = 3;

constexpr uint16_t kSequencer = 0x3C4;
constexpr uint8_t kMapMask = 0x02;
constexpr uint16_t kRowPlaneBytes = 128;
constexpr uint16_t kRowShownBytes = 80;
constexpr uint16_t kReducedRow = 320;

// Reading.
pc::rt::File* GifFile = nullptr;
pc::FarPtr BufferPtr;
uint8_t* Buffer = nullptr;
uint32_t BytesToRead = 0;
uint16_t Delivered = 0;  // what the last read gave
uint16_t ReadPos = 0;
uint16_t CompactedLeft = 0;
uint16_t Pending = 0;  // bytes of a sub-block that continue in the next chunk
uint16_t Overrun = 0;  // bytes asked for past the end of the data
bool ReadErrorFlag = false;

// The codes' sizes as the image's header gives them.
uint8_t InitialCodeSize = 9;
uint16_t ClearCode = 256, EndCode = 257, FirstFree = 258;
uint16_t HighestColour = 255;

// The string table and the stack a string is unwound onto, last pixel first.
uint16_t Prefix[kMaxCodes];
uint8_t Suffix[kMaxCodes];
uint8_t Stack[kMaxCodes + 2];
// A string's length, for the strings a table with a code for every colour defines, and its first eight
// pixels in order (zeros past its end), so a short string goes out in one store. The length is 0 for the
// clear and end codes and for every code not defined yet: one look tells an ordinary code from the rest.
uint16_t Length[kMaxCodes];
uint64_t Head[kMaxCodes];

// Output.
uint16_t WindowPosition = 0;

void ReadChunk() {
  uint16_t want = BytesToRead >= kChunkBytes ? kChunkBytes : uint16_t(BytesToRead);
  BytesToRead -= want;
  uint16_t done = 0;
  if (!pc::rt::BlockRead(*GifFile, BufferPtr, want, &done)) {
    ReadErrorFlag = true;
    done = 0;
  }
  Delivered = done;
  ReadPos = 0;
}

void CompactChunk() {
  uint16_t copy = Pending;
  Pending = 0;
  uint16_t destination = kCompactedAt;
  uint8_t length = 0;
  do {
    uint16_t in_chunk = ReadPos < Delivered ? uint16_t(Delivered - ReadPos) : 0;
    if (copy > in_chunk) {
      Pending = uint16_t(copy - in_chunk);
      copy = in_chunk;
    }
    std::memcpy(Buffer + destination, Buffer + ReadPos, copy);
    destination = uint16_t(destination + copy);
    ReadPos = uint16_t(ReadPos + copy);
    length = ReadPos < Delivered ? Buffer[ReadPos++] : 0;
    copy = length;
  } while (length != 0 || ReadPos < Delivered);
  CompactedLeft = uint16_t(destination - kCompactedAt);
  ReadPos = kCompactedAt;
}

void RefillChunk() {
  if (BytesToRead == 0) return;
  ReadChunk();
  if (Delivered > 0) CompactChunk();
}

// The header lies in the first chunk; one that runs past what was read is a damaged picture.
uint8_t HeaderByte() {
  if (ReadPos >= Delivered) {
    ReadErrorFlag = true;
    return 0;
  }
  return Buffer[ReadPos++];
}

uint16_t HeaderWord() {
  uint8_t low = HeaderByte();
  return uint16_t(low | HeaderByte() << 8);
}

inline uint8_t ReadByte() {
  while (CompactedLeft == 0 && BytesToRead > 0) RefillChunk();
  if (CompactedLeft == 0) {
    if (++Overrun > kLookAhead) ReadErrorFlag = true;
    return 0;
  }
  uint8_t b = Buffer[ReadPos++];
  if (--CompactedLeft == 0) RefillChunk();
  return b;
}

// The code reader and the string table's counters, kept by the decoding loop as its own: pixels go out
// through byte pointers, which the compiler must assume may touch any global, so globals would be
// fetched again after every pixel.
struct Codes {
  uint32_t window = 0;
  uint8_t pos = 24;
  uint8_t size = 9;
  uint16_t mask = 511;  // the code size's codes, less one: a table this long needs a wider code
  uint16_t next_free = 258;
  uint16_t old_code = 0;
  uint8_t first_pixel = 0;

  [[gnu::always_inline]] inline void Reset() {
    size = InitialCodeSize;
    mask = uint16_t((1 << size) - 1);
    next_free = FirstFree;
  }

  // Within a chunk, away from its last bytes, a code is read straight from the compacted data at its bit
  // position: one load, nothing carried from code to code but the position. The window above then stands
  // for the three bytes at the last code's first byte, as the byte reader would have left them.
  const uint8_t* data = nullptr;  // the chunk's compacted data
  uint32_t bit = 0;               // the next code's first bit in it
  // The first bit at which a code is the byte reader's again: one whose bytes reach the chunk's last,
  // where the byte reader reads the next chunk. 0 while the byte reader holds the codes.
  uint32_t direct_end = 0;

  [[gnu::always_inline]] inline uint16_t Read() {
    if (bit < direct_end) {
      uint32_t at = bit >> 3;
      uint64_t word;
      std::memcpy(&word, data + at, 8);
      uint16_t code = uint16_t((word >> (bit & 7)) & mask);
      bit += size;
      if (bit >= direct_end) LeaveChunk(at);
      return code;
    }
    uint16_t code = ReadBytewise();
    EnterChunk();
    return ReadErrorFlag ? EndCode : code;  // a failed read ends the picture as its end code would
  }

  // The byte reader's place from the direct reader's after a code read at byte `at`, and back.
  [[gnu::always_inline]] inline void LeaveChunk(uint32_t at) {
    uint32_t chunk_bytes = direct_end / 8 + 3;
    ReadPos = uint16_t(kCompactedAt + at + 3);
    CompactedLeft = uint16_t(chunk_bytes - (at + 3));
    window = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16;
    pos = uint8_t(bit - 8 * at);
    direct_end = 0;
  }
  [[gnu::always_inline]] inline void EnterChunk() {
    uint16_t consumed = uint16_t(ReadPos - kCompactedAt);
    // Not while the window still holds bytes of the chunk before, nor past the end of the data, where
    // the window takes in zeros the buffer does not hold.
    if (ReadPos < kCompactedAt || consumed < 3 || CompactedLeft == 0 || Overrun > 0) return;
    uint32_t chunk_bytes = uint32_t(consumed) + CompactedLeft;
    data = Buffer + kCompactedAt;
    bit = 8 * uint32_t(consumed - 3) + pos;
    direct_end = 8 * (chunk_bytes - 3);
  }

  [[gnu::always_inline]] inline uint16_t ReadBytewise() {
    uint8_t whole_bytes = pos >> 3;
    if (CompactedLeft > 3) {
      // The bytes are all in the buffer and none of them is its last: ReadByte would only count them.
      // The window takes them from one load, however many it needs.
      uint32_t word;
      std::memcpy(&word, Buffer + ReadPos, 4);
      uint32_t shift = uint32_t(whole_bytes) * 8;
      window = ((window >> shift) | (word << (24 - shift))) & 0xFFFFFF;
      ReadPos = uint16_t(ReadPos + whole_bytes);
      CompactedLeft = uint16_t(CompactedLeft - whole_bytes);
    } else if (whole_bytes == 1) {
      window = (window >> 8) | uint32_t(ReadByte()) << 16;
    } else if (whole_bytes == 2) {
      window >>= 16;
      window |= uint32_t(ReadByte()) << 8;
      window |= uint32_t(ReadByte()) << 16;
    } else if (whole_bytes >= 3) {
      window = ReadByte();
      window |= uint32_t(ReadByte()) << 8;
      window |= uint32_t(ReadByte()) << 16;
    }
    uint16_t code = uint16_t((window >> (pos & 7)) & mask);
    pos = uint8_t((pos & 7) + size);
    return code;
  }

  // The string just decoded's entry: the previous string and this one's first pixel.
  [[gnu::always_inline]] inline void AddString() {
    if (next_free < kMaxCodes) {
      Suffix[next_free] = first_pixel;
      Prefix[next_free] = old_code;
      uint16_t old_length = Length[old_code];
      Length[next_free] = uint16_t(old_length + 1);
      uint64_t added = old_length < 8 ? uint64_t(first_pixel) << (8 * (old_length & 7)) : 0;
      Head[next_free] = Head[old_code] | added;
      ++next_free;
    }
    if (next_free > mask && size < kMaxCodeSize) {
      ++size;
      mask = uint16_t((1 << size) - 1);
    }
  }
};

void NextWindow() {
  ++WindowPosition;
  VesaSetWindow(WindowPosition);
}

// Mode 13h and the VESA mode: consecutive bytes, the window moved on every 64 KB.
struct LinearOutput {
  static constexpr uint32_t kWindowEnd = 0x10000;
  uint8_t* video = pc::Ptr(kScreenSegment, 0);
  uint8_t* at = video;  // the next pixel's place
  // A short string is stored whole, 8 bytes, where 8 pixels of the picture are still to come (the mode set
  // cleared the memory they go to: the zeros past its end land on zeros the next pixels overwrite) and
  // the store ends before the window does. `room` says how many pixels can go out before that fails, less
  // one, so that the loop carries one count for both; the two it stands for are worked out again where
  // the window moves.
  int32_t room = 0;
  uint32_t fresh = 0;  // pixels of the picture still to come, as of synced_at
  uint8_t* synced_at = video;
  explicit LinearOutput(uint32_t pixels) : fresh(pixels) { Sync(); }

  void Sync() {
    uint32_t written = uint32_t(at - synced_at);
    fresh = fresh > written ? fresh - written : 0;
    synced_at = at;
    room = std::min(int32_t(fresh) - 8, int32_t(kWindowEnd - 8 - 1) - int32_t(at - video));
  }
  void Pixel(uint8_t pixel) {
    *at++ = pixel;
    --room;
    if (at == video + kWindowEnd) {
      Sync();
      at = synced_at = video;
      NextWindow();
      Sync();
    }
  }
  // A whole string that ends inside the window is laid in from its last pixel back, straight from the
  // table; one that reaches the window's end goes pixel by pixel, so the window moves where it did.
  // Returns the string's first pixel, or -1 where it left the string to the pixel path.
  int String(uint16_t code, uint16_t length, uint64_t head) {
    if (length <= 8 && room >= 0) {
      std::memcpy(at, &head, 8);
      at += length;
      room -= length;
      return int(head & 0xFF);
    }
    if (uint32_t(at - video) + length >= kWindowEnd) return -1;
    uint8_t* end = at + length - 1;
    while (code > HighestColour) {
      *end-- = Suffix[code];
      code = Prefix[code];
    }
    *end = uint8_t(code);
    at += length;
    room -= length;
    return code;
  }
};

// Rows gathered for the planes, a few at a time; a string that runs past the last one's end is laid in
// whole, and what lies past the end starts the next batch. The 8 bytes beyond the longest string take a
// short string's whole store.
constexpr uint16_t kBatchRows = 8;
uint8_t GatheredRows[kBatchRows * 2 * 4 * kRowShownBytes + kMaxCodes + 8];

// Where the rows stand: only the row's end looks at them, so the decoding loop carries nothing but the
// pixels gathered.
uint16_t RowOffset = 0;  // the row's first byte in each plane
uint32_t RowsDecoded = 0;

// Group i of four shown pixels (every other gathered pixel when halving) to byte i of the four planes,
// 64 pixels a step where the host has the vector registers for it.
template <bool kReduce>
void SplitRow(const uint8_t* row, uint8_t (&bytes)[4][kRowShownBytes], uint16_t groups) {
  uint16_t i = 0;
#ifdef __SSE2__
  const __m128i low_byte = _mm_set1_epi32(0xFF), even_byte = _mm_set1_epi16(0xFF);
  for (; i + 16 <= groups; i += 16) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) {
      if (kReduce) {
        const uint8_t* at = row + 8 * i + 32 * k;
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
        v[k] = _mm_packus_epi16(_mm_and_si128(a, even_byte), _mm_and_si128(b, even_byte));
      } else {
        v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * i + 16 * k));
      }
    }
    for (int p = 0; p < 4; ++p) {
      __m128i shift = _mm_cvtsi32_si128(8 * p), w[4];
      for (int k = 0; k < 4; ++k) w[k] = _mm_and_si128(_mm_srl_epi32(v[k], shift), low_byte);
      __m128i words = _mm_packus_epi16(_mm_packs_epi32(w[0], w[1]), _mm_packs_epi32(w[2], w[3]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes[p] + i), words);
    }
  }
#endif
  for (; i < groups; ++i) {
    if (kReduce) {
      uint64_t group;
      std::memcpy(&group, row + 8 * i, 8);
      bytes[0][i] = uint8_t(group);
      bytes[1][i] = uint8_t(group >> 16);
      bytes[2][i] = uint8_t(group >> 32);
      bytes[3][i] = uint8_t(group >> 48);
    } else {
      uint32_t group;
      std::memcpy(&group, row + 4 * i, 4);
      bytes[0][i] = uint8_t(group);
      bytes[1][i] = uint8_t(group >> 8);
      bytes[2][i] = uint8_t(group >> 16);
      bytes[3][i] = uint8_t(group >> 24);
    }
  }
}

// The row's first `shown` pixels to their planes; past the last pixel the row holds what no plane takes.
template <bool kReduce>
void LayRow(const uint8_t* row, uint16_t row_offset, uint16_t shown) {
  if (shown == 0) return;
  uint8_t bytes[4][kRowShownBytes];
  SplitRow<kReduce>(row, bytes, uint16_t((shown + 3) / 4));
  for (int j = 0; j < 4; ++j) {
    int plane = (shown + j) & 3;  // the last pixel's plane comes last
    uint16_t count = uint16_t((shown - plane + 3) / 4);
    if (count == 0) continue;
    pc::Out8(kSequencer, kMapMask);
    pc::Out8(kSequencer + 1, uint8_t(1 << plane));
    pc::PokeVideoRun(row_offset, bytes[plane], count);
  }
}

// The first `count` gathered rows, whole, a plane at a time for all of them: four map mask changes for the
// batch, each row's bytes where they went before, and the map mask left on plane 3, that of a row's last
// pixel. Rows of a batch lie apart in the planes, so their order within a plane does not matter.
template <bool kReduce>
void LayRows(uint16_t count) {
  constexpr uint16_t kRowPixels = kReduce ? 8 * kRowShownBytes : 4 * kRowShownBytes;
  uint8_t bytes[kBatchRows][4][kRowShownBytes];
  uint16_t offsets[kBatchRows];
  int kept = 0;
  for (uint16_t r = 0; r < count; ++r, ++RowsDecoded) {
    if (kReduce && (RowsDecoded & 1) != 0) continue;
    SplitRow<kReduce>(GatheredRows + r * kRowPixels, bytes[kept], kRowShownBytes);
    offsets[kept++] = RowOffset;
    RowOffset = uint16_t(RowOffset + kRowPlaneBytes);
  }
  for (int plane = 0; plane < 4 && kept > 0; ++plane) {
    pc::Out8(kSequencer, kMapMask);
    pc::Out8(kSequencer + 1, uint8_t(1 << plane));
    for (int r = 0; r < kept; ++r) pc::PokeVideoRun(offsets[r], bytes[r][plane], kRowShownBytes);
  }
}

// The unchained mode: pixel x of a row in plane x mod 4, 128 bytes a row in each plane. Rows are gathered
// and laid in a plane at a time: four map mask changes for eight rows instead of one a pixel, the same
// bytes in the same places, and the map mask left on the plane of the last pixel as before. Halving keeps
// the even columns of the even rows of a 640-pixel picture; the rows are gathered whole and thinned as
// they go out.
template <bool kReduce>
struct PlanarOutput {
  static constexpr uint16_t kShownPixels = 4 * kRowShownBytes;
  static constexpr uint16_t kRowPixels = kReduce ? 2 * kShownPixels : kShownPixels;
  static constexpr uint16_t kBatchPixels = kBatchRows * kRowPixels;
  uint16_t gathered = 0;  // pixels of the batch so far

  PlanarOutput() {
    RowOffset = 0;
    RowsDecoded = 0;
  }
  // A whole batch out. The count goes in and out by value, so that the decoding loop keeps it in a register.
  [[gnu::noinline]] static uint16_t NextRows(uint16_t gathered) {
    do {
      LayRows<kReduce>(kBatchRows);
      gathered = uint16_t(gathered - kBatchPixels);
      if (gathered > 0) std::memmove(GatheredRows, GatheredRows + kBatchPixels, gathered);
    } while (gathered >= kBatchPixels);
    return gathered;
  }
  void Pixel(uint8_t pixel) {
    GatheredRows[gathered] = pixel;
    if (++gathered == kBatchPixels) gathered = NextRows(gathered);
  }
  // As LinearOutput's; a planar row never leaves a string to the pixel path.
  int String(uint16_t code, uint16_t length, uint64_t head) {
    int first;
    if (length <= 8) {  // what lands past the string, later pixels overwrite
      std::memcpy(GatheredRows + gathered, &head, 8);
      first = int(head & 0xFF);
    } else {
      uint8_t* at = GatheredRows + gathered + length - 1;
      while (code > HighestColour) {
        *at-- = Suffix[code];
        code = Prefix[code];
      }
      *at = uint8_t(code);
      first = code;
    }
    gathered = uint16_t(gathered + length);
    if (gathered >= kBatchPixels) gathered = NextRows(gathered);
    return first;
  }
  // The row counters as counting each pixel would have left them.
  void Flush() {
    uint16_t whole = uint16_t(gathered / kRowPixels);
    LayRows<kReduce>(whole);
    const uint8_t* row = GatheredRows + whole * kRowPixels;
    uint16_t rest = uint16_t(gathered - whole * kRowPixels);  // pixels of the last row, not whole
    if (kReduce) {
      uint16_t columns = uint16_t((rest + 1) / 2);  // the even columns met in this row
      GifColumnToggle = uint8_t((rest & 1) ^ 1);
      GifRowSkip = (RowsDecoded & 1) != 0;
      GifRowCounter = uint16_t(kReducedRow - columns);
      if ((RowsDecoded & 1) == 0) LayRow<kReduce>(row, RowOffset, columns);
    } else {
      GifRowCounter = uint16_t(kReducedRow - rest);
      LayRow<kReduce>(row, RowOffset, rest);
    }
  }
};

// A clear takes the table back to its roots.
void ForgetStrings(uint16_t next_free) {
  if (next_free > FirstFree) std::memset(Length + FirstFree, 0, (next_free - FirstFree) * sizeof(Length[0]));
}

// The output is the loop's own copy, handed back at the end, for the same reason as the codes'.
template <bool kWholeTable, class Output>
[[gnu::always_inline]] inline void DecodeImage(Output& result) {
  Output out = result;
  Codes c;
  c.Reset();
  const uint16_t clear_code = ClearCode, end_code = EndCode, highest_colour = HighestColour;
  for (;;) {
    uint16_t code = c.Read();
    if (kWholeTable) {
      uint16_t length = Length[code];
      if (length != 0) {  // a string of the table
        uint64_t head = Head[code];
        int first = out.String(code, length, head);
        if (first >= 0) {
          c.first_pixel = uint8_t(first);
          c.AddString();
          c.old_code = code;
          continue;
        }
      }
    }
    if (code == end_code) break;
    if (code == clear_code) {
      if (kWholeTable) ForgetStrings(c.next_free);
      // A run of clear codes is one clear; a clear right before the end adds no pixel.
      do {
        c.Reset();
        code = c.Read();
      } while (code == clear_code);
      if (code == end_code) break;
      if (code > end_code) {  // nothing is defined yet
        ReadErrorFlag = true;
        break;
      }
      c.old_code = code;
      c.first_pixel = uint8_t(code & highest_colour);
      out.Pixel(c.first_pixel);
      continue;
    }
    uint16_t incoming = code;
    if (kWholeTable && code <= c.next_free) {
      // The colours are the table's roots, so every defined string's length is known, and so is that
      // of the one being defined: the previous string and its own first pixel.
      bool defined = code < c.next_free;
      uint16_t walk = defined ? code : c.old_code;
      uint16_t length = Length[walk];
      uint64_t head = Head[walk];
      int first = out.String(walk, length, head);
      if (first >= 0) {
        if (!defined) out.Pixel(c.first_pixel);
        c.first_pixel = uint8_t(first);
        c.AddString();
        c.old_code = incoming;
        continue;
      }
    }
    int depth = 0;
    if (code >= c.next_free) {
      // Only the code being defined may come before its definition; anything higher is damage.
      if (code > c.next_free) {
        ReadErrorFlag = true;
        break;
      }
      code = c.old_code;
      Stack[depth++] = c.first_pixel;
    }
    // Every entry's prefix is a lower code, so the walk ends within the table's size.
    while (code > highest_colour) {
      Stack[depth++] = Suffix[code];
      code = Prefix[code];
    }
    c.first_pixel = uint8_t(code & highest_colour);
    Stack[depth++] = c.first_pixel;
    while (depth > 0) out.Pixel(Stack[--depth]);
    c.AddString();
    c.old_code = incoming;
  }
  result = out;
}

bool SignatureIs(const uint8_t* signature, const char* expected) { return std::memcmp(signature, expected, 6) == 0; }

}  // namespace

uint8_t DecodeGif(pc::rt::File& file, uint32_t size, pc::FarPtr buffer, uint8_t palette_option) {
  if (size == 0) return GifEmpty;
  GifFile = &file;
  BufferPtr = {0, uint16_t(buffer.seg + (buffer.off + 15) / 16)};
  Buffer = pc::Ptr(BufferPtr);
  BytesToRead = size;
  ReadErrorFlag = false;
  Pending = 0;
  Overrun = 0;
  CompactedLeft = 0;
  WindowPosition = 0;

  ReadChunk();
  if (ReadErrorFlag) return GifReadError;
  uint8_t signature[6];
  for (uint8_t& b : signature) b = HeaderByte();
  if (ReadErrorFlag) return GifReadError;
  if (!SignatureIs(signature, "GIF87a") && !SignatureIs(signature, "GIF89a")) return GifBadFormat;
  HeaderWord();  // logical screen width and height
  HeaderWord();
  uint8_t flags = HeaderByte();
  if (ReadErrorFlag) return GifReadError;
  if ((flags & 0x80) == 0) return GifBadFormat;
  uint16_t entries = uint16_t(2 << (flags & 7));
  HighestColour = uint16_t(entries - 1);
  HeaderByte();  // background colour
  HeaderByte();  // aspect ratio
  for (uint16_t i = 0; i < entries * 3; ++i) GifPalette[i] = HeaderByte() >> 2;
  HeaderByte();  // the image separator, not looked at: the image must follow the table directly
  HeaderWord();  // image left and top
  HeaderWord();
  uint16_t width = HeaderWord();
  uint16_t height = HeaderWord();
  if (ReadErrorFlag) return GifReadError;
  if (width > 640 || height > 480) return GifBadSize;
  uint8_t image_flags = HeaderByte();
  if (ReadErrorFlag) return GifReadError;
  if (image_flags & 0x40) return GifBadFormat;
  uint8_t min_code_size = HeaderByte();
  if (ReadErrorFlag) return GifReadError;
  // A code size above 8 would run the string table past its 4096 entries.
  if (min_code_size < 2 || min_code_size > 8) return GifBadFormat;
  ClearCode = uint16_t(1 << min_code_size);
  EndCode = uint16_t(ClearCode + 1);
  FirstFree = uint16_t(ClearCode + 2);
  InitialCodeSize = uint8_t(min_code_size + 1);

  uint8_t result = SelectPictureMode(width, height);
  if (result != GifOk) return result;
  if (palette_option == GifPaletteFirst) {
    SetPalette(GifPalette);
  } else {
    BlackOut();
  }
  CompactChunk();
  bool whole_table = HighestColour + 1 == ClearCode;
  if (whole_table) {
    for (uint16_t c = 0; c <= HighestColour; ++c) {
      Length[c] = 1;
      Head[c] = c;
    }
    std::memset(Length + ClearCode, 0, (kMaxCodes - ClearCode) * sizeof(Length[0]));
  }
  if (GifPlanarOutput && GifReduce) {
    pc::HoldVideoWindow(true);  // every pixel of the unchained mode goes through the card
    PlanarOutput<true> out;
    if (whole_table) DecodeImage<true>(out);
    else DecodeImage<false>(out);
    out.Flush();
    pc::HoldVideoWindow(false);
  } else if (GifPlanarOutput) {
    pc::HoldVideoWindow(true);
    PlanarOutput<false> out;
    if (whole_table) DecodeImage<true>(out);
    else DecodeImage<false>(out);
    out.Flush();
    pc::HoldVideoWindow(false);
  } else if (whole_table) {
    LinearOutput out(uint32_t(width) * height);
    DecodeImage<true>(out);
  } else {
    LinearOutput out(uint32_t(width) * height);
    DecodeImage<false>(out);
  }
  if (palette_option == GifPaletteAtEnd) SetPalette(GifPalette);
  return ReadErrorFlag ? GifReadError : GifOk;
}
