/*
 * Opens both ends of a pseudo-terminal at a given size for the caller, who owns the descriptors
 * until ClosePty.
 */
#include "pc/firmware/dos/child/pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace pc::dos::child {

int OpenPty(int columns, int rows, Pty* pty) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return errno;
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    // Saved first, since close may overwrite errno.
    int error = errno;
    close(master);
    return error;
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master, TIOCSWINSZ, &size);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  // O_NOCTTY keeps this from becoming the machine's own controlling terminal.
  int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    int error = errno;
    close(master);
    return error;
  }
  // Filled in only after every open succeeded, so an error return leaves *pty untouched.
  pty->master = master;
  pty->slave = slave;
  pty->slave_path = name;
  return 0;
}

void ClosePty(Pty* pty) {
  if (pty->slave >= 0) close(pty->slave);
  if (pty->master >= 0) close(pty->master);
  // With -1 in both, a repeated call closes nothing.
  pty->master = pty->slave = -1;
}

}  // namespace pc::dos::child
