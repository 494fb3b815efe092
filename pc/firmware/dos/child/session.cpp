#include "pc/firmware/dos/child/session.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "pc/core/clock.h"
#include "pc/core/interrupts.h"
#include "pc/core/memory.h"
#include "pc/core/ports.h"
#include "pc/firmware/dos/child/pty.h"
#include "pc/firmware/dos/child/reach.h"
#include "pc/firmware/dos/child/sandbox.h"
#include "pc/firmware/dos/child/terminal.h"
#include "pc/firmware/dos/services.h"
#include "pc/host/host.h"

namespace pc::dos::child {
namespace {

using Wall = std::chrono::steady_clock;
constexpr auto kGrace = std::chrono::seconds(1);
constexpr int kLookEveryMs = 10;
constexpr size_t kReadBlock = 4096;
// Past the pace, output is taken in pieces of this much: a child that floods costs a few looks a second,
// not one look per byte of credit.
constexpr size_t kPacedPiece = 2048;
constexpr size_t kMaxUnsentInput = 64 * 1024;  // keys a child does not read are dropped past this
constexpr uint16_t kTextBytes = 0x8000;
constexpr uint8_t kBiosShiftFlags = 0x17, kBiosVideoMode = 0x49;
constexpr const char* kTerminalType = "TERM=xterm-256color";

bool on_screen = false;

void Video(uint16_t ax, uint8_t bl = 0) {
  Regs r;
  r.ax = ax;
  r.bl = bl;
  Int(0x10, r);
}

// The child takes over the screen as a DOS program did, on a text screen of the standard colours with
// sixteen backgrounds; whatever of the magazine's screen it changes comes back when it ends.
class ScreenTakeover {
 public:
  ScreenTakeover() {
    was_text_ = Peek8(kBiosDataSeg, kBiosVideoMode) == 3;
    if (was_text_) {
      std::memcpy(text_.data(), Ptr(kTextVideoSeg, 0), kTextBytes);
      Out8(0x3C7, 0);
      for (uint8_t& v : colours_) v = In8(0x3C9);
      Regs r;
      r.ax = 0x1007;
      r.bl = 0x10;
      Int(0x10, r);
      blink_ = (r.bh & 0x08) != 0;
      Regs c;
      c.ah = 0x03;
      c.bh = 0;
      Int(0x10, c);
      cursor_shape_ = c.cx;
      cursor_at_ = c.dx;
    }
    Video(0x0003);
    Video(0x1003, 0);  // bit 7 of an attribute is a bright background, as terminals have
  }
  ~ScreenTakeover() {
    Video(0x1003, blink_ ? 1 : 0);
    if (!was_text_) return;
    std::memcpy(Ptr(kTextVideoSeg, 0), text_.data(), kTextBytes);
    Out8(0x3C8, 0);
    for (uint8_t v : colours_) Out8(0x3C9, v);
    Regs shape;
    shape.ah = 0x01;
    shape.cx = cursor_shape_;
    Int(0x10, shape);
    Regs at;
    at.ah = 0x02;
    at.bh = 0;
    at.dx = cursor_at_;
    Int(0x10, at);
  }

 private:
  bool was_text_ = false, blink_ = true;
  std::array<uint8_t, kTextBytes> text_{};
  std::array<uint8_t, 768> colours_{};
  uint16_t cursor_shape_ = 0, cursor_at_ = 0;
};

// A folder of the child's own in the machine's scratch folder, gone with everything in it afterwards.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::string folder = ScratchFolder();
    if (folder.empty()) return;
    std::string pattern = folder + "/program-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~PrivateFolder() {
    if (path_.empty()) return;
    // A folder the child made unwritable would keep its files: open every folder up first.
    nftw(
        path_.c_str(),
        [](const char* path, const struct stat* st, int type, FTW*) {
          if (type == FTW_D) chmod(path, (st->st_mode & 07777) | S_IRWXU);
          return 0;
        },
        16, FTW_PHYS | FTW_MOUNT);
    nftw(
        path_.c_str(),
        [](const char* path, const struct stat*, int, FTW*) {
          remove(path);
          return 0;
        },
        16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

struct OnScreenFlag {
  OnScreenFlag() { on_screen = true; }
  ~OnScreenFlag() { on_screen = false; }
};

int Spawn(const std::vector<std::string>& command, std::vector<std::string> environment, const Pty& pty,
          bool controlling_terminal, pid_t* child) {
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  bool has_term = false;
  for (const std::string& e : environment) has_term = has_term || e.rfind("TERM=", 0) == 0;
  if (!has_term) environment.push_back(kTerminalType);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A session leader that opens a terminal makes it its controlling terminal: the child's, never ours.
  posix_spawn_file_actions_addopen(&actions, 0, pty.slave_path.c_str(), O_RDWR | (controlling_terminal ? 0 : O_NOCTTY),
                                   0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // a front end's own terminal never leaks in
#endif
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  int error = posix_spawn(child, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// Output credit in bytes, earned at the paced rate up to one second's worth.
class Pace {
 public:
  size_t Available() {
    auto now = Wall::now();
    uint64_t us = uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(now - last_).count());
    last_ = now;
    credit_ = std::min<uint64_t>(kFull, credit_ + us * kOutputBytesPerSecond);
    return size_t(credit_ / kMicro);
  }
  void Spend(size_t bytes) { credit_ -= std::min<uint64_t>(credit_, uint64_t(bytes) * kMicro); }

 private:
  static constexpr uint64_t kMicro = 1'000'000, kFull = kOutputBytesPerSecond * kMicro;
  uint64_t credit_ = kFull;
  Wall::time_point last_ = Wall::now();
};

class Pump {
 public:
  Pump(int master, Terminal& terminal) : master_(master), terminal_(terminal) {}

  void Output() {
    char block[kReadBlock];
    size_t allowed = pace_.Available();
    if (allowed < kPacedPiece) return;
    while (allowed > 0) {
      ssize_t n = read(master_, block, std::min(allowed, sizeof block));
      if (n <= 0) break;  // nothing yet, or no one on the second end
      terminal_.Feed(std::string_view(block, size_t(n)));
      pace_.Spend(size_t(n));
      allowed -= size_t(n);
    }
  }
  bool MayTakeOutput() { return pace_.Available() >= kPacedPiece; }

  void Keys() {
    for (;;) {
      Regs check;
      check.ah = 0x11;
      Int(0x16, check);
      if (check.zf) break;
      Regs key;
      key.ah = 0x10;
      Int(0x16, key);
      terminal_.Press(key.ax, Peek8(kBiosDataSeg, kBiosShiftFlags));
    }
    unsent_ += terminal_.TakeReplies();
    if (unsent_.size() > kMaxUnsentInput) unsent_.erase(0, unsent_.size() - kMaxUnsentInput);
    while (!unsent_.empty()) {
      ssize_t n = write(master_, unsent_.data(), unsent_.size());
      if (n <= 0) break;
      unsent_.erase(0, size_t(n));
    }
  }

 private:
  int master_;
  Terminal& terminal_;
  Pace pace_;
  std::string unsent_;
};

void PassWallTime(Wall::time_point* since) {
  auto now = Wall::now();
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - *since).count();
  *since = now;
  if (us > 0) PassTime(TicksFromUs(uint64_t(us)));
}

void WaitForOutput(int master, bool output_allowed) {
  pollfd fd{master, short(output_allowed ? POLLIN : 0), 0};
  poll(&fd, 1, kLookEveryMs);
}

}  // namespace

bool OnScreen() { return on_screen; }

int RunOnScreen(const Command& command, int* status) {
  Pty pty;
  if (int error = OpenPty(kColumns, kRows, &pty); error != 0) return error;
  std::optional<PrivateFolder> folder;
  std::vector<std::string> words;
  bool controlling_terminal = true;
  if (command.sandbox) {
    folder.emplace();
    if (folder->Path().empty()) {
      ClosePty(&pty);
      return EACCES;
    }
    SandboxedRun run = SandboxedCommand(*command.sandbox, command.program, folder->Path(), command.args);
    words = std::move(run.command);
    controlling_terminal = !run.terminal_inside;
  } else {
    words = {command.program};
    words.insert(words.end(), command.args.begin(), command.args.end());
  }

  Lineage lineage;
  pid_t child = -1;
  if (int error = Spawn(words, command.environment, pty, controlling_terminal, &child); error != 0) {
    ClosePty(&pty);
    return error;
  }
  lineage.Started(child);

  ScreenTakeover screen;
  OnScreenFlag flag;
  Terminal terminal;
  terminal.Draw();
  Pump pump(pty.master, terminal);
  auto since = Wall::now();
  try {
    for (;;) {
      pid_t done = waitpid(child, status, WNOHANG);
      pump.Output();
      pump.Keys();
      terminal.Draw();
      if (done == child || (done < 0 && errno != EINTR)) break;
      WaitForOutput(pty.master, pump.MayTakeOutput());
      host::NotifyIdle();
      PassWallTime(&since);
    }
  } catch (...) {
    // The host is closing the machine: the child goes too, with all it started, so nothing runs on unseen.
    lineage.End(kGrace, status);
    ClosePty(&pty);
    throw;
  }
  lineage.Collected();
  lineage.End(std::chrono::milliseconds(0), nullptr);  // nothing it started outlives it
  ClosePty(&pty);
  return 0;
}

}  // namespace pc::dos::child
