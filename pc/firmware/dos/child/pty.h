// A pseudo-terminal of the text screen's size: the first end stays with the machine, the second is the
// child's terminal.
#pragma once
#include <string>

namespace pc::dos::child {

struct Pty {
  int master = -1;  // non-blocking, closed on exec
  int slave = -1;   // held open by the machine so the first end reads no hang-up before the child is up
  std::string slave_path;
};

// 0, or the error number.
int OpenPty(int columns, int rows, Pty* pty);
void ClosePty(Pty* pty);

}  // namespace pc::dos::child
