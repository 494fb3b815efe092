// Load and execute: the child is a host program, started without a shell, waited for while the
// machine's own time goes on.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/dos/names.h"
#include "pc/dos/services.h"
#include "pc/host.h"
#include "pc/memory.h"

extern char** environ;

namespace pc::dos {
namespace {
// Parameter block of 4B00h at ES:BX:
//   +0  word   environment segment (0: the parent's)
//   +2  dword  command tail: far pointer to a count byte, the characters and a CR
//   +6  dword  first FCB
//   +10 dword  second FCB
constexpr uint16_t kParamTail = 2;

constexpr auto kIdleInterval = std::chrono::milliseconds(20);

// AL: the child's exit code; AH: 0 for a normal end, 1 when it was stopped from outside.
uint16_t return_code = 0;

std::vector<std::string> SplitTail(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  for (char c : tail) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::string CommandTail(uint16_t seg, uint16_t off) {
  if (seg == 0 && off == 0) return {};
  uint8_t count = Peek8(seg, off);
  std::string tail;
  for (uint16_t i = 0; i < count && i < 127; ++i) {
    char c = char(Peek8(seg, uint16_t(off + 1 + i)));
    if (c == '\r') break;
    tail += c;
  }
  return tail;
}

Error SpawnError(int error_number) {
  switch (error_number) {
    case ENOENT: return Error::kFileNotFound;
    case ENOTDIR: return Error::kPathNotFound;
    case ENOEXEC: return Error::kBadFormat;
    case ENOMEM:
    case E2BIG: return Error::kInsufficientMemory;
    default: return Error::kAccessDenied;
  }
}

void PassWallTime(std::chrono::steady_clock::time_point* since) {
  auto now = std::chrono::steady_clock::now();
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - *since).count();
  *since = now;
  if (us > 0) PassTime(TicksFromUs(uint64_t(us)));
}

int WaitFor(pid_t child) {
  auto since = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) {
      PassWallTime(&since);
      return status;
    }
    timespec pause{0, long(std::chrono::nanoseconds(kIdleInterval).count())};
    nanosleep(&pause, nullptr);
    host::NotifyIdle();
    try {
      PassWallTime(&since);
    } catch (...) {
      // The host is closing the machine: the child goes too, so nothing runs on unseen.
      kill(child, SIGTERM);
      waitpid(child, &status, 0);
      throw;
    }
  }
}
}  // namespace

void ResetExec() { return_code = 0; }

void ExecService(Regs& r) {
  if (r.al != 0) return Fail(r, Error::kInvalidFunction);
  std::string name;
  if (!names::ReadAsciz(r.ds, r.dx, &name)) return Fail(r, Error::kPathNotFound);
  if (name.empty()) return Fail(r, Error::kFileNotFound);
  uint16_t path_error = 0;
  std::string path = names::HostPath(name, &path_error);
  if (path_error) return Fail(r, Error::kPathNotFound);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Fail(r, SpawnError(errno));
  if (!S_ISREG(st.st_mode)) return Fail(r, Error::kAccessDenied);
  // DOS runs any file it is given; a program the issue has just written lacks the host's execute
  // permission, which the owner may always give.
  if ((st.st_mode & S_IXUSR) == 0) chmod(path.c_str(), (st.st_mode | S_IXUSR) & 07777);

  uint16_t tail_off = Peek16(r.es, uint16_t(r.bx + kParamTail));
  uint16_t tail_seg = Peek16(r.es, uint16_t(r.bx + kParamTail + 2));
  std::vector<std::string> words = SplitTail(CommandTail(tail_seg, tail_off));
  std::vector<char*> argv;
  argv.push_back(path.data());
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  pid_t child;
  int error_number = posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error_number != 0) return Fail(r, SpawnError(error_number));
  int status = WaitFor(child);
  if (WIFEXITED(status)) {
    return_code = uint16_t(WEXITSTATUS(status) & 0xFF);
  } else if (WIFSIGNALED(status)) {
    return_code = uint16_t(0x0100 | (WTERMSIG(status) & 0xFF));
  } else {
    return_code = 0x0100;
  }
  Succeed(r);
}

void ReturnCodeService(Regs& r) {
  // DOS hands the code out once.
  r.ax = return_code;
  return_code = 0;
  Succeed(r);
}

}  // namespace pc::dos
