// The real-mode address space: 1 MiB plus the 64 KiB above it, addressed by segment and offset.
#pragma once
#include <cstdint>
#include <cstring>

namespace pc {

struct FarPtr {
  uint16_t off = 0;
  uint16_t seg = 0;
  constexpr uint32_t Linear() const { return uint32_t(seg) * 16u + off; }
  constexpr bool IsNull() const { return seg == 0 && off == 0; }
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

// FFFF:FFFF is the highest address a program can form; a block copy of up to 64 KiB from there stays inside.
constexpr uint32_t kAddressSpace = 0x10FFF0 + 0x10000;

uint8_t* Mem();  // the whole address space
inline uint8_t* Ptr(uint32_t linear) { return Mem() + linear; }
inline uint8_t* Ptr(FarPtr p) { return Mem() + p.Linear(); }
inline uint8_t* Ptr(uint16_t seg, uint16_t off) { return Mem() + uint32_t(seg) * 16u + off; }

inline uint8_t Peek8(uint16_t seg, uint16_t off) { return *Ptr(seg, off); }
inline uint16_t Peek16(uint16_t seg, uint16_t off) {
  uint16_t v;
  std::memcpy(&v, Ptr(seg, off), 2);
  return v;
}
inline uint32_t Peek32(uint16_t seg, uint16_t off) {
  uint32_t v;
  std::memcpy(&v, Ptr(seg, off), 4);
  return v;
}
inline void Poke8(uint16_t seg, uint16_t off, uint8_t v) { *Ptr(seg, off) = v; }
inline void Poke16(uint16_t seg, uint16_t off, uint16_t v) { std::memcpy(Ptr(seg, off), &v, 2); }
inline void Poke32(uint16_t seg, uint16_t off, uint32_t v) { std::memcpy(Ptr(seg, off), &v, 4); }

// Well-known places.
constexpr uint16_t kBiosDataSeg = 0x0040;
constexpr uint16_t kTextVideoSeg = 0xB800;
constexpr uint16_t kGraphicsVideoSeg = 0xA000;

void ClearMemory();  // all zero, at boot

// A byte written into the graphics window at A000h by way of the adapter, as a write on the bus reaches
// the card: the adapter places it by its registers at once instead of finding it in its window later.
// Where it lands is the same as for Poke8; a program that writes a byte at a time through changing
// registers (a plane at a time) saves the adapter looking over its whole window at every change.
using VideoWriter = void (*)(uint16_t off, uint8_t value);
extern VideoWriter video_writer;  // the adapter's, while there is one
// The same for consecutive bytes under the same registers, as a string move would write them.
using VideoRunWriter = void (*)(uint16_t off, const uint8_t* bytes, uint16_t count);
extern VideoRunWriter video_run_writer;
// The same for one value over count bytes from off (up to the window's end), as a string store writes it.
using VideoFiller = void (*)(uint16_t off, uint8_t value, uint32_t count);
extern VideoFiller video_filler;
void SetVideoWriter(VideoWriter writer, VideoRunWriter run_writer = nullptr, VideoFiller filler = nullptr);
inline void PokeVideo8(uint16_t off, uint8_t value) {
  if (video_writer) video_writer(off, value);
  else Poke8(kGraphicsVideoSeg, off, value);
}
inline void PokeVideoRun(uint16_t off, const uint8_t* bytes, uint16_t count) {
  if (video_run_writer) {
    video_run_writer(off, bytes, count);
    return;
  }
  for (uint16_t i = 0; i < count; ++i) PokeVideo8(uint16_t(off + i), bytes[i]);
}
// A program that is about to write the window only through the card for a while (a picture a plane at a
// time) says so, and says when it is done: the adapter may leave its window unfilled in between even where
// the host cannot guard memory, and fills it at the end. No plain read or write of the window may come
// between the two.
using VideoHold = void (*)(bool hold);
extern VideoHold video_hold;
void SetVideoHold(VideoHold hold);
inline void HoldVideoWindow(bool hold) {
  if (video_hold) video_hold(hold);
}
inline void FillVideo(uint16_t off, uint8_t value, uint32_t count) {
  if (count > 0x10000u - off) count = 0x10000u - off;
  if (video_filler) {
    video_filler(off, value, count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) PokeVideo8(uint16_t(off + i), value);
}

}  // namespace pc
