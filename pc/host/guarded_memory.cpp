#include "pc/host/guarded_memory.h"

#include <cstdlib>
#include <cstring>

#ifndef __EMSCRIPTEN__
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace pc::host {

#ifdef __EMSCRIPTEN__

bool CanGuardMemory() { return false; }
void DoWithoutGuards(bool) {}
void GuardMemory(void*, size_t, void (*)()) {}
bool UnguardMemory() { return false; }
void TouchGuardedMemory(const void*, size_t) {}
void* AllocatePages(size_t bytes) { return std::calloc(bytes, 1); }

#else

namespace {

char* guarded_begin = nullptr;
size_t guarded_bytes = 0;
void (*touched)() = nullptr;
struct sigaction previous {};
bool installed = false;

void PassOn(int sig, siginfo_t* info, void* context) {
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) {
      previous.sa_sigaction(sig, info, context);
      return;
    }
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
    return;
  }
  // No handler of its own before ours: the fault is the program's, and ends it as it would have, the
  // faulting access made again under the default action (a signal sent by hand is sent again).
  signal(sig, SIG_DFL);
  if (info->si_code <= 0) raise(sig);
}

void OnFault(int sig, siginfo_t* info, void* context) {
  char* at = static_cast<char*>(info->si_addr);
  if (guarded_begin && at >= guarded_begin && at < guarded_begin + guarded_bytes) {
    char* begin = guarded_begin;
    guarded_begin = nullptr;
    mprotect(begin, guarded_bytes, PROT_READ | PROT_WRITE);
    if (touched) touched();
    return;
  }
  PassOn(sig, info, context);
}

// A front end may set its own handler for crashes after the machine started (to restore a terminal):
// ours goes back on top, passing on to whatever it found there.
void Install() {
  struct sigaction now {};
  sigaction(SIGSEGV, nullptr, &now);
  if (installed && (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == OnFault) return;
  struct sigaction ours {};
  ours.sa_sigaction = OnFault;
  ours.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&ours.sa_mask);
  sigaction(SIGSEGV, &ours, &previous);
  installed = true;
}

bool without_guards = false;

}  // namespace

bool CanGuardMemory() { return !without_guards; }
void DoWithoutGuards(bool without) { without_guards = without; }

namespace {
// Guarding part of a larger mapping makes the kernel split it at every guard and join it again at every
// opening, which costs far more than the protection itself: the range is set apart once, by a flag that
// only matters to a fork (the host never forks but to start another program).
void SetApart(void* begin, size_t bytes) {
  static void* apart = nullptr;
  static size_t apart_bytes = 0;
  if (apart == begin && apart_bytes == bytes) return;
  if (madvise(begin, bytes, MADV_DONTFORK) == 0) {
    apart = begin;
    apart_bytes = bytes;
  }
}
}  // namespace

void GuardMemory(void* begin, size_t bytes, void (*on_touch)()) {
  UnguardMemory();
  Install();
  SetApart(begin, bytes);
  touched = on_touch;
  guarded_bytes = bytes;
  // Known as guarded before it is, so that no touch can meet a guard the handler does not know of.
  guarded_begin = static_cast<char*>(begin);
  if (mprotect(begin, bytes, PROT_NONE) != 0) {
    guarded_begin = nullptr;
    touched();  // the host refused: the range is filled in at once instead
  }
}

bool UnguardMemory() {
  if (!guarded_begin) return false;
  mprotect(guarded_begin, guarded_bytes, PROT_READ | PROT_WRITE);
  guarded_begin = nullptr;
  return true;
}

void TouchGuardedMemory(const void* begin, size_t bytes) {
  const char* from = static_cast<const char*>(begin);
  if (!guarded_begin || bytes == 0 || from >= guarded_begin + guarded_bytes || from + bytes <= guarded_begin) return;
  UnguardMemory();
  if (touched) touched();
}

void* AllocatePages(size_t bytes) {
  size_t page = size_t(sysconf(_SC_PAGESIZE));
  size_t rounded = (bytes + page - 1) / page * page;
  void* p = nullptr;
  if (posix_memalign(&p, page, rounded) != 0) std::abort();
  std::memset(p, 0, rounded);
  return p;
}

#endif

}  // namespace pc::host
