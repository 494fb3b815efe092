// Keeping a child program and everything it starts within reach, whatever it does with process groups and
// sessions: this process takes in the orphans of their lineage, and ends it by walking the parent links.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <set>

namespace pc::dos::child {

class Lineage {
 public:
  // Before the child is started: what this process's children were until now are not the child's.
  Lineage();
  void Started(pid_t child) { child_ = child; }
  // The child has been collected: its number may go to another process, so only its group is ended.
  void Collected() { collected_ = true; }

  // Asks every process of the lineage to end, gives them `grace`, then kills what is left. The child's
  // status is kept in *status when it is collected here (it may have been collected already: pass null).
  void End(std::chrono::milliseconds grace, int* status);

 private:
  std::set<pid_t> before_;
  pid_t child_ = -1;
  bool collected_ = false;
};

}  // namespace pc::dos::child
