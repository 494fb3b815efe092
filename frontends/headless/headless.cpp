#include "frontends/headless/headless.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstdio>
#include <string>

#include "pc/host/cp437/cp437.h"

namespace frontends {
namespace {
// Written straight to the descriptors, so that output and error keep their order as the program made it.
// A reader who pipes the output into `head` must not have the run killed before its exit procedures
// save what they made: SIGPIPE is held off for the write and a pending one taken back afterwards.
void WriteAll(int fd, std::string_view bytes) {
  sigset_t pipe_only, previous;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  bool already_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  bool broken = false;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      broken = errno == EPIPE;
      break;  // nobody is reading; the program goes on all the same
    }
    bytes.remove_prefix(size_t(n));
  }
  if (broken && !already_pending) {
    const timespec no_wait{0, 0};
    sigtimedwait(&pipe_only, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

class HeadlessFrontend : public Frontend {
 public:
  bool Open(std::string&) override { return true; }
  void OnRetrace() override {}
  void OnOutput(int handle, std::string_view bytes) override {
    int stream = handle == 2 ? 1 : 0;
    std::fflush(stdout);
    WriteAll(kDescriptors[stream], HostTextFromDos(bytes, &held_cr_[stream]));
  }
  void Close() override {
    for (int stream = 0; stream < 2; ++stream)
      if (held_cr_[stream]) WriteAll(kDescriptors[stream], "\r");
  }

 private:
  static constexpr int kDescriptors[2] = {STDOUT_FILENO, STDERR_FILENO};
  bool held_cr_[2] = {false, false};
};
}  // namespace

std::string HostTextFromDos(std::string_view cp437, bool* held_cr) {
  std::string out;
  for (char c : cp437) {
    if (*held_cr) {
      *held_cr = false;
      if (c != '\n') out += '\r';
    }
    auto byte = static_cast<unsigned char>(c);
    if (byte == '\r') *held_cr = true;
    else out += pc::cp437::TextToUtf8(std::string_view(&c, 1));
  }
  return out;
}

std::unique_ptr<Frontend> MakeHeadlessFrontend(const Options&) { return std::make_unique<HeadlessFrontend>(); }

void ArmHeadlessTimeLimit(const char* program_name) {
  std::string name = program_name;
  pc::Schedule(pc::Now() + kHeadlessTimeLimit, [name] {
    std::string message = name + ": stopped after ten minutes of virtual time without a script (exit status " +
                          std::to_string(kTimeLimitStatus) + ")\n";
    WriteAll(STDERR_FILENO, message);
    pc::RequestQuit(kTimeLimitStatus);
  });
}

}  // namespace frontends
