// Memory the host watches for a first touch. A device that keeps part of the address space as a stand-in
// for memory it holds elsewhere (the adapter's planar window) can leave that part unfilled and be told when
// the program first reads or writes it, instead of comparing it after the fact.
#pragma once
#include <cstddef>

namespace pc::host {

// False where the host cannot guard memory (a browser), or does without: callers keep the range filled in
// at all times.
bool CanGuardMemory();
// Before a machine starts: a host run under a debugger, which stops at every fault, does without guards,
// and so do tests of what a host without them does.
void DoWithoutGuards(bool without);

// From now until the first read or write inside [begin, begin + bytes) (both page aligned), or Unguard:
// the first touch opens the range again, calls on_touch (which fills it in), and the access then goes
// ahead as if nothing had happened. One range at a time; a new Guard replaces the old.
void GuardMemory(void* begin, size_t bytes, void (*on_touch)());
// Opens the range again without calling on_touch. Returns whether it was still guarded.
bool UnguardMemory();
// Before the host's own calls read or write [begin, begin + bytes) (a file read into the address
// space): a system call meets a guarded page as an error, not as a touch, so the touch happens here.
void TouchGuardedMemory(const void* begin, size_t bytes);

// Page-aligned memory for a range that may be guarded.
void* AllocatePages(size_t bytes);

}  // namespace pc::host
