// Load and execute: the child is a host program, started without a shell, waited for while the
// machine's own time goes on. It runs only as the reader allows (--programs), with the environment the
// DOS side holds, in a process group of its own, its output shown as the program's own.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "pc/core/clock.h"
#include "pc/host/cp437/cp437.h"
#include "pc/firmware/dos/consent.h"
#include "pc/firmware/dos/digest.h"
#include "pc/firmware/dos/dos.h"
#include "pc/firmware/dos/names.h"
#include "pc/firmware/dos/programs.h"
#include "pc/firmware/dos/services.h"
#include "pc/host/host.h"
#include "pc/core/machine.h"
#include "pc/core/memory.h"

namespace pc::dos {
namespace {
// Parameter block of 4B00h at ES:BX:
//   +0  word   environment segment (0: the parent's)
//   +2  dword  command tail: far pointer to a count byte, the characters and a CR
//   +6  dword  first FCB
//   +10 dword  second FCB
constexpr uint16_t kParamEnvironment = 0, kParamTail = 2;
constexpr uint16_t kPspEnvironment = 0x2C;

constexpr auto kIdleInterval = std::chrono::milliseconds(20);
constexpr auto kGrace = std::chrono::seconds(1);

// AL: the child's exit code; AH: 0 for a normal end, 1 when it was stopped from outside.
uint16_t return_code = 0;
std::string next_label;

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

// The strings of a DOS environment block, as host text; the block ends at an empty string.
std::vector<std::string> DosEnvironment(uint16_t seg) {
  std::vector<std::string> strings;
  if (seg == 0) return strings;
  std::string entry;
  for (uint32_t off = 0; off < kMaxEnvironmentBytes && uint32_t(seg) * 16 + off < kAddressSpace; ++off) {
    char c = char(Peek8(seg, uint16_t(off)));
    if (c != 0) {
      entry += c;
      continue;
    }
    if (entry.empty()) break;
    strings.push_back(cp437::TextToUtf8(entry));
    entry.clear();
  }
  return strings;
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

std::string ReadWhole(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char block[65536];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) bytes.append(block, size_t(n));
  close(fd);
  return bytes;
}

bool Allowed(const std::string& path) {
  std::string label = std::move(next_label);
  next_label.clear();
#ifdef __EMSCRIPTEN__
  TellDesktopOnly(label);
  return false;
#endif
  switch (Info().programs) {
    case ProgramPolicy::kYes: return true;
    case ProgramPolicy::kNo: return false;
    case ProgramPolicy::kAsk: break;
  }
  std::string bytes = ReadWhole(path);
  return AskToRun(ProgramFacts{label, bytes.size(), Sha256Hex(bytes)});
}

void PassWallTime(std::chrono::steady_clock::time_point* since) {
  auto now = std::chrono::steady_clock::now();
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - *since).count();
  *since = now;
  if (us > 0) PassTime(TicksFromUs(uint64_t(us)));
}

// Whatever the child writes is the program's output: shown as code page 437, never as raw control bytes.
void DrainOutput(int fd) {
  char block[4096];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) host::WriteOutput(1, std::string_view(block, size_t(n)));
}

// The whole group goes: a child that ignores the request to end is killed after a second's grace.
void EndGroup(pid_t child, int* status) {
  kill(-child, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + kGrace;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(child, status, WNOHANG) == child) {
      kill(-child, SIGKILL);  // what it left running in its group
      return;
    }
    timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  kill(-child, SIGKILL);
  waitpid(child, status, 0);
}

int WaitFor(pid_t child, int output) {
  auto since = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    pid_t done = waitpid(child, &status, WNOHANG);
    DrainOutput(output);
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
      EndGroup(child, &status);
      throw;
    }
  }
}

// The child: input from nowhere, output into a pipe the machine reads, in a process group of its own.
int Spawn(const std::string& path, std::vector<char*>& argv, std::vector<char*>& envp, pid_t* child, int* output) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return errno;
  fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  int error_number = posix_spawn(child, path.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (error_number != 0) {
    close(pipe_fds[0]);
    return error_number;
  }
  *output = pipe_fds[0];
  return 0;
}
}  // namespace

void NameNextProgram(std::string label) { next_label = std::move(label); }

void ResetExec() {
  return_code = 0;
  next_label.clear();
}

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
  if (!Allowed(path)) return Fail(r, Error::kAccessDenied);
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

  uint16_t environment_seg = Peek16(r.es, uint16_t(r.bx + kParamEnvironment));
  if (environment_seg == 0) {
    Regs psp;
    psp.ah = 0x62;
    Int(0x21, psp);
    if (psp.bx != 0) environment_seg = Peek16(psp.bx, kPspEnvironment);
  }
  std::vector<std::string> environment = DosEnvironment(environment_seg);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t child;
  int output = -1;
  int error_number = Spawn(path, argv, envp, &child, &output);
  if (error_number != 0) return Fail(r, SpawnError(error_number));
  int status = 0;
  try {
    status = WaitFor(child, output);
  } catch (...) {
    close(output);
    throw;
  }
  DrainOutput(output);
  close(output);
  kill(-child, SIGKILL);  // nothing it started outlives it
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
