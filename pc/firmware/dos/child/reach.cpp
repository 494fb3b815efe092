#include "pc/firmware/dos/child/reach.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace pc::dos::child {
namespace {

constexpr auto kKillLimit = std::chrono::seconds(3);

struct Process {
  pid_t pid;
  pid_t parent;
  bool zombie;
};

// Every process the host shows, with its parent, from /proc/N/stat ("pid (name) state ppid ...": the
// name may hold spaces and parentheses, so the fields are counted from the last ')').
std::vector<Process> AllProcesses() {
  std::vector<Process> all;
  DIR* proc = opendir("/proc");
  if (!proc) return all;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    std::string path = std::string("/proc/") + entry->d_name + "/stat";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char text[512];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) continue;
    text[n] = '\0';
    std::string stat(text);
    size_t close_paren = stat.rfind(')');
    if (close_paren == std::string::npos || close_paren + 4 >= stat.size()) continue;
    char state = stat[close_paren + 2];
    long parent = std::strtol(stat.c_str() + close_paren + 4, nullptr, 10);
    all.push_back({pid_t(pid), pid_t(parent), state == 'Z' || state == 'X'});
  }
  closedir(proc);
  return all;
}

std::set<pid_t> ChildrenOf(pid_t parent, const std::vector<Process>& all) {
  std::set<pid_t> children;
  for (const Process& p : all)
    if (p.parent == parent) children.insert(p.pid);
  return children;
}

void Pause(long ms) {
  timespec pause{0, ms * 1'000'000};
  nanosleep(&pause, nullptr);
}

void KeepOrphans() {
  static bool kept = false;
  if (!kept) kept = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

}  // namespace

Lineage::Lineage() {
  KeepOrphans();
  before_ = ChildrenOf(getpid(), AllProcesses());
}

void Lineage::End(std::chrono::milliseconds grace, int* status) {
  pid_t self = getpid();
  bool unreaped = false;  // an ended process of the lineage that is not ours to collect yet
  // Collects what has ended of ours and lists what of the lineage still runs.
  auto alive = [&] {
    unreaped = false;
    std::vector<Process> all = AllProcesses();
    std::multimap<pid_t, pid_t> children;
    for (const Process& p : all) children.emplace(p.parent, p.pid);
    std::set<pid_t> roots;
    if (child_ > 0 && !collected_) roots.insert(child_);
    for (pid_t p : ChildrenOf(self, all))
      if (!before_.count(p)) roots.insert(p);
    std::vector<pid_t> running, queue(roots.begin(), roots.end());
    std::set<pid_t> seen;
    while (!queue.empty()) {
      pid_t p = queue.back();
      queue.pop_back();
      if (!seen.insert(p).second) continue;
      auto range = children.equal_range(p);
      for (auto it = range.first; it != range.second; ++it) queue.push_back(it->second);
    }
    for (const Process& p : all) {
      if (!seen.count(p.pid) || p.pid == self) continue;
      if (p.parent == self && p.zombie) {
        int code = 0;
        if (waitpid(p.pid, &code, WNOHANG) == p.pid && p.pid == child_ && !collected_) {
          collected_ = true;
          if (status) *status = code;
        }
      } else if (!p.zombie) {
        running.push_back(p.pid);
      } else {
        unreaped = true;
      }
    }
    return running;
  };
  auto signal_all = [&](int signal) {
    if (child_ > 0) kill(-child_, signal);
    for (pid_t p : alive()) kill(p, signal);
  };

  using Clock = std::chrono::steady_clock;
  if (grace.count() > 0) {
    signal_all(SIGTERM);
    auto deadline = Clock::now() + grace;
    while (!alive().empty() && Clock::now() < deadline) Pause(10);
  }
  // A lineage that forks while it is being ended leaves orphans that the next round finds.
  auto deadline = Clock::now() + kKillLimit;
  for (;;) {
    std::vector<pid_t> running = alive();
    if (child_ > 0) kill(-child_, SIGKILL);
    if (running.empty() || Clock::now() >= deadline) break;
    for (pid_t p : running) kill(p, SIGKILL);
    Pause(2);
  }
  // Ended processes whose parents ended too come to this process one generation at a time.
  for (int round = 0; round < 50; ++round) {
    alive();
    if (!unreaped) break;
    Pause(2);
  }
}

}  // namespace pc::dos::child
