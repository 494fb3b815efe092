// Load and execute: the child is a host program, started without a shell, waited for while the
// machine's own time goes on. It runs only as the reader allows (--programs), with the environment the
// DOS side holds, on a terminal of its own drawn on the machine's screen (child/session.h), in a sandbox
// where the host has one.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "pc/host/cp437/cp437.h"
#ifndef __EMSCRIPTEN__
#include "pc/firmware/dos/child/sandbox.h"
#include "pc/firmware/dos/child/session.h"
#endif
#include "pc/firmware/dos/consent.h"
#include "pc/firmware/dos/digest.h"
#include "pc/firmware/dos/dos.h"
#include "pc/firmware/dos/names.h"
#include "pc/firmware/dos/programs.h"
#include "pc/firmware/dos/services.h"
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

#ifndef __EMSCRIPTEN__
std::string ReadWhole(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char block[65536];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) bytes.append(block, size_t(n));
  close(fd);
  return bytes;
}
#endif

// Whether the program may run, and the sandbox it runs in (none: with the reader's rights).
bool Allowed(const std::string& path, std::optional<std::string>* sandbox) {
  std::string label = std::move(next_label);
  next_label.clear();
#ifdef __EMSCRIPTEN__
  (void)path;
  (void)sandbox;
  TellDesktopOnly(label);
  return false;
#else
  if (Info().programs == ProgramPolicy::kNo) return false;
  *sandbox = child::UsableSandbox();
  if (Info().programs == ProgramPolicy::kYes) return true;
  std::string bytes = ReadWhole(path);
  return AskToRun(ProgramFacts{label, bytes.size(), Sha256Hex(bytes), sandbox->has_value()});
#endif
}

}  // namespace

void NameNextProgram(std::string label) { next_label = std::move(label); }

bool ChildOnScreen() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return child::OnScreen();
#endif
}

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
  std::optional<std::string> sandbox;
  if (!Allowed(path, &sandbox)) return Fail(r, Error::kAccessDenied);
  // DOS runs any file it is given; a program the issue has just written lacks the host's execute
  // permission, which the owner may always give.
  if ((st.st_mode & S_IXUSR) == 0) chmod(path.c_str(), (st.st_mode | S_IXUSR) & 07777);

  uint16_t tail_off = Peek16(r.es, uint16_t(r.bx + kParamTail));
  uint16_t tail_seg = Peek16(r.es, uint16_t(r.bx + kParamTail + 2));
  std::vector<std::string> words = SplitTail(CommandTail(tail_seg, tail_off));

  uint16_t environment_seg = Peek16(r.es, uint16_t(r.bx + kParamEnvironment));
  if (environment_seg == 0) {
    Regs psp;
    psp.ah = 0x62;
    Int(0x21, psp);
    if (psp.bx != 0) environment_seg = Peek16(psp.bx, kPspEnvironment);
  }
  std::vector<std::string> environment = DosEnvironment(environment_seg);
  int status = 0;
#ifdef __EMSCRIPTEN__
  (void)words;
  (void)environment;
  return Fail(r, Error::kAccessDenied);
#else
  child::Command command{path, words, environment, sandbox};
  if (int error_number = child::RunOnScreen(command, &status); error_number != 0)
    return Fail(r, SpawnError(error_number));
#endif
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
