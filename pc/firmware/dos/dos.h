// DOS behind INT 21h: files on the host file system, the printer device LPT1, the memory arena,
// the environment and the program path, the time of day and load-and-execute of a host program.
#pragma once
#include <cstdint>

namespace pc::dos {

void Init();
void Shutdown();

// The conventional-memory layout. DOS itself keeps everything below the first memory control block;
// the arena runs from there to the top of conventional memory (the dosmem setting).
constexpr uint16_t kArenaBaseSeg = 0x0800;

// What the program's EXE header asks DOS for: the PSP, the static data and the heap. DOS gives the
// full amount when it is there and otherwise whatever is free, as it loads any EXE whose minimum fits.
constexpr uint16_t kPspParagraphs = 16;
constexpr uint16_t kStaticParagraphs = 1024;  // 16 KB of static data the program names by far pointer
constexpr uint16_t kHeapParagraphs = 19456;   // 304 KB of heap
constexpr uint16_t kProgramParagraphs = kPspParagraphs + kStaticParagraphs + kHeapParagraphs;

// The environment block never grows beyond what DOS allows.
constexpr uint32_t kMaxEnvironmentBytes = 32768;

}  // namespace pc::dos
