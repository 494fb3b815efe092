#include "frontends/terminal/tty.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace frontends::terminal {
namespace {

constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
constexpr char kLeaveSequence[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";

// Read from a signal handler, so plain flags and a copy of the modes taken before it could run.
volatile sig_atomic_t active = 0;
volatile sig_atomic_t input_is_tty = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t pending_signal = 0;
termios saved_modes{};
bool input_ended = false;
bool atexit_registered = false;

struct SavedAction {
  int signal;
  struct sigaction action;
};
SavedAction saved_actions[] = {{SIGINT, {}},  {SIGTERM, {}}, {SIGHUP, {}}, {SIGQUIT, {}}, {SIGSEGV, {}},
                               {SIGABRT, {}}, {SIGBUS, {}},  {SIGFPE, {}}, {SIGILL, {}},  {SIGCONT, {}}};

// Only async-signal-safe calls in here.
void RestoreNow() {
  if (!active) return;
  active = 0;
  ssize_t ignored = write(STDOUT_FILENO, kLeaveSequence, sizeof kLeaveSequence - 1);
  (void)ignored;
  if (input_is_tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}

void OnFatalSignal(int sig) {
  RestoreNow();
  signal(sig, SIG_DFL);
  raise(sig);
}

// The first request to stop lets the program end through its exit procedures (and save what the reader
// made); a second one means it is not listening, and the run stops at once.
void OnStopSignal(int sig) {
  if (pending_signal == 0) {
    pending_signal = sig;
    return;
  }
  OnFatalSignal(sig);
}

void OnContinue(int) { resumed = 1; }

void RestoreAtExit() { RestoreNow(); }

bool ApplyRawModes() {
  termios raw = saved_modes;
  raw.c_iflag &= ~tcflag_t(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~tcflag_t(ECHO | ICANON | IEXTEN | ISIG);  // Ctrl+C arrives as a byte and ends the run itself
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

void InstallHandlers() {
  for (SavedAction& saved : saved_actions) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    bool stop = saved.signal == SIGINT || saved.signal == SIGTERM || saved.signal == SIGHUP;
    action.sa_handler = saved.signal == SIGCONT ? OnContinue : stop ? OnStopSignal : OnFatalSignal;
    action.sa_flags = SA_RESTART;
    sigaction(saved.signal, &action, &saved.action);
  }
}

void RemoveHandlers() {
  for (SavedAction& saved : saved_actions) sigaction(saved.signal, &saved.action, nullptr);
}

}  // namespace

bool EnterTerminal(std::string& error) {
  if (active) return true;
  input_is_tty = isatty(STDIN_FILENO);
  if (input_is_tty) {
    if (tcgetattr(STDIN_FILENO, &saved_modes) != 0) {
      error = std::string("cannot use the terminal: ") + std::strerror(errno);
      return false;
    }
    if (!ApplyRawModes()) {
      error = std::string("cannot set the terminal to raw input: ") + std::strerror(errno);
      return false;
    }
  }
  input_ended = false;
  pending_signal = 0;
  resumed = 0;
  active = 1;
  InstallHandlers();
  if (!atexit_registered) {
    std::atexit(RestoreAtExit);
    atexit_registered = true;
  }
  WriteAll(STDOUT_FILENO, kEnterSequence);
  return true;
}

void LeaveTerminal() {
  if (!active) return;
  RestoreNow();
  RemoveHandlers();
}

bool TakeResumed() {
  if (!resumed) return false;
  resumed = 0;
  if (active && input_is_tty) ApplyRawModes();
  if (active) WriteAll(STDOUT_FILENO, kEnterSequence);
  return true;
}

int PendingSignal() { return pending_signal; }

bool ReadAvailable(std::string& out) {
  if (input_ended) return false;
  for (;;) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return true;
    if (p.revents & (POLLERR | POLLNVAL)) {
      input_ended = true;
      return false;
    }
    char buffer[512];
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // A raw terminal with nothing typed reads 0 too; only a pipe or file that hung up has ended.
      if (n == 0 && input_is_tty && !(p.revents & POLLHUP)) return true;
      input_ended = true;
      return false;
    }
    out.append(buffer, size_t(n));
    if (size_t(n) < sizeof buffer) return true;
  }
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return;  // the terminal went away; nobody is left to show anything to
    }
    bytes.remove_prefix(size_t(n));
  }
}

void TerminalSize(int& columns, int& rows) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
    return;
  }
  columns = 80;
  rows = 25;
}

}  // namespace frontends::terminal
