/*
 * Runs the engine as a child process with a pipe each way, sends it lines and collects its exit
 * status. StartEngine fills the EngineChild that Send and WaitForEngine then work on; a descriptor
 * of -1 in it means closed. Send closes its own end when a write fails, so later sends do nothing.
 * WaitForEngine comes last, because it closes both ends before it waits.
 */
#include "tools/zeb-build/engine_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frontends/preview/link_protocol.h"
#include "frontends/preview/preview_link.h"

namespace zebbuild {

bool StartEngine(const std::string& engine, const std::vector<std::string>& args, EngineChild& child,
                 std::string& error) {
  int down[2], up[2];
  if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return false;
  }
  // Told whether the engine could start at all, by the pipe exec closes.
  int started[2];
  if (pipe2(started, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return false;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(engine.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    // The engine's ends at 3 and 4, kept over exec; everything else closes.
    int read_end = fcntl(down[0], F_DUPFD, 10), write_end = fcntl(up[1], F_DUPFD, 10);
    dup2(read_end, 3);
    dup2(write_end, 4);
    setenv(frontends::preview::kLinkVariable, "3,4", 1);
    execv(engine.c_str(), argv.data());
    int why = errno;
    ssize_t ignored = write(started[1], &why, sizeof why);
    (void)ignored;
    // _exit, not exit: the forked copy must not run the builder's exit handlers or flush its
    // buffered output a second time.
    _exit(127);
  }
  ::close(down[0]);
  ::close(up[1]);
  ::close(started[1]);
  int why = 0;
  ssize_t n;
  // A successful exec closes the last write end, so the read returns 0; a failed one delivers
  // errno. The builder's own copy of that end has to be closed first, or the read would never see
  // the end.
  do n = ::read(started[0], &why, sizeof why);
  while (n < 0 && errno == EINTR);
  ::close(started[0]);
  if (n == sizeof why) {
    waitpid(pid, nullptr, 0);
    ::close(down[1]);
    ::close(up[0]);
    error = std::strerror(why);
    return false;
  }
  child.pid = pid;
  child.to_engine = down[1];
  child.from_engine = up[0];
  // With O_NONBLOCK a read that finds nothing returns at once instead of holding up the builder.
  fcntl(child.from_engine, F_SETFL, fcntl(child.from_engine, F_GETFL) | O_NONBLOCK);
  return true;
}

void Send(EngineChild& child, const std::string& line) {
  if (child.to_engine < 0) return;
  // A preview whose engine has gone must not be ended by the signal a write to it raises.
  signal(SIGPIPE, SIG_IGN);
  const char* at = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(child.to_engine, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(child.to_engine);
      child.to_engine = -1;
      return;
    }
    at += n;
    left -= size_t(n);
  }
}

int WaitForEngine(EngineChild& child) {
  if (child.to_engine >= 0) ::close(child.to_engine);
  if (child.from_engine >= 0) ::close(child.from_engine);
  child.to_engine = child.from_engine = -1;
  int status = 0;
  while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {}
  child.pid = -1;
  // An engine ended by signal 15 gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

}  // namespace zebbuild
