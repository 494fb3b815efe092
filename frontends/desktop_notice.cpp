#include "frontends/desktop_notice.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace frontends {
#ifndef __EMSCRIPTEN__
namespace {

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// The tool runs with the text as one argument of its own, never through a shell: a file name in the
// text cannot become a command.
bool Run(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {}
  // 127: the tool is there but could not run; any other end means the reader was shown it (or closed it).
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

}  // namespace
#endif

void ShowDesktopNotice(const std::string& title, const std::string& text) {
#ifdef __EMSCRIPTEN__
  // The page shows what the engine says; there is no desktop to ask.
  (void)title;
  (void)text;
#else
  if (isatty(STDERR_FILENO) || (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY"))) return;
  if (Run({"zenity", "--error", "--title=" + title, "--no-markup", "--text=" + text})) return;
  if (Run({"kdialog", "--title", title, "--error", text})) return;
  if (Run({"notify-send", "--app-name=" + title, title, text})) return;
  Run({"xmessage", "-center", title + ": " + text});
#endif
}

}  // namespace frontends
