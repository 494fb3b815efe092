#include "pc/firmware/dos/child/sandbox.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "pc/core/machine.h"

namespace pc::dos::child {
namespace {

constexpr int kProbeLimitMs = 3000;
constexpr const char* kProgramInside = "/run/zebrolux-program";

bool IsDirectory(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> FindOnPath() {
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/bin:/bin";  // execvp's own default
  size_t start = 0;
  for (;;) {
    size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && dir[0] == '/') {
      std::string candidate = dir + "/bwrap";
      struct stat st;
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

bool Within(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

// What the system itself runs from stays in sight, whatever the reader's folders are.
constexpr const char* kSystemFolders[] = {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64",  "/libx32",
                                          "/etc", "/dev", "/proc", "/sys", "/opt",   "/var/lib"};
// Out of sight as a whole: the desktop session's sockets (its bus, the display, the sound server) would
// reach past every namespace, and the rest is the reader's or other users'.
constexpr const char* kHiddenFolders[] = {"/run", "/home", "/root", "/mnt", "/media", "/var/tmp", "/tmp"};

// Where the reader keeps what is theirs, as the host names it: the home, and the current folder with the
// reader's saved articles and forms, and the issue's own folder, unless the system runs from there.
std::vector<std::string> ReaderFolders() {
  std::vector<std::string> folders;
  auto add = [&](const std::string& path) {
    if (path.empty() || path[0] != '/') return;
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return;
    std::string folder = real;
    free(real);
    if (folder == "/" || !IsDirectory(folder)) return;
    for (const char* system : kSystemFolders)
      if (Within(folder, system) || Within(system, folder)) return;
    for (const char* hidden : kHiddenFolders)
      if (Within(folder, hidden)) return;
    for (const std::string& f : folders)
      if (Within(folder, f)) return;
    folders.push_back(folder);
  };
  if (const char* home = std::getenv("HOME")) add(home);
  if (passwd* entry = getpwuid(getuid())) add(entry->pw_dir);
  if (char* here = getcwd(nullptr, 0)) {
    add(here);
    free(here);
  }
  std::string issue = Info().program_path;
  if (size_t slash = issue.rfind('/'); slash != std::string::npos) add(issue.substr(0, slash));
  return folders;
}

// Everything but the program and its folder: the same for the probe and for the run.
std::vector<std::string> Confinement() {
  std::vector<std::string> args = {
      "--unshare-all", "--die-with-parent", "--cap-drop", "ALL", "--ro-bind", "/", "/", "--dev", "/dev", "--proc",
      "/proc"};
  for (const char* hidden : kHiddenFolders)
    if (IsDirectory(hidden)) args.insert(args.end(), {"--tmpfs", hidden});
  for (const std::string& folder : ReaderFolders()) args.insert(args.end(), {"--tmpfs", folder});
  return args;
}

bool Probe(const std::string& bwrap) {
  std::vector<std::string> command = {bwrap};
  for (std::string& a : Confinement()) command.push_back(std::move(a));
  command.insert(command.end(), {"--", "true"});
  std::vector<char*> argv;
  for (std::string& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string path_entry = "PATH=/usr/bin:/bin";
  char* envp[] = {path_entry.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  int error = posix_spawn(&pid, bwrap.c_str(), &actions, &attributes, argv.data(), envp);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  int status = 0;
  for (int waited = 0;; waited += 5) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (waited >= kProbeLimitMs) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    timespec pause{0, 5'000'000};
    nanosleep(&pause, nullptr);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::optional<std::string> UsableSandbox() {
  std::optional<std::string> bwrap = FindOnPath();
  if (!bwrap || !Probe(*bwrap)) return std::nullopt;
  return bwrap;
}

SandboxedRun SandboxedCommand(const std::string& bwrap, const std::string& program, const std::string& folder,
                              const std::vector<std::string>& args) {
  SandboxedRun run;
  run.command = {bwrap};
  for (std::string& a : Confinement()) run.command.push_back(std::move(a));
  run.command.insert(run.command.end(),
                     {"--bind", folder, "/tmp", "--ro-bind", program, kProgramInside, "--chdir", "/tmp", "--"});
  // util-linux's setsid makes the session and takes the terminal inside; without it the program still has
  // the terminal as its streams, and Ctrl+C ends the sandbox with it.
  for (const char* setsid : {"/usr/bin/setsid", "/bin/setsid"}) {
    struct stat st;
    if (stat(setsid, &st) == 0 && S_ISREG(st.st_mode)) {
      run.command.insert(run.command.end(), {setsid, "--ctty", "--wait"});
      run.terminal_inside = true;
      break;
    }
  }
  run.command.push_back(kProgramInside);
  run.command.insert(run.command.end(), args.begin(), args.end());
  return run;
}

}  // namespace pc::dos::child
