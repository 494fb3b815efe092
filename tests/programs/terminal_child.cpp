// A host program for the tests of programs on the magazine's screen. With no arguments (as a program item
// starts it) it echoes keys; the first argument picks another part:
//   colours          known text in colours and at cursor positions, then waits for a key (exit 5)
//   altscreen        the alternate screen, a hidden cursor and colours left set, then exits
//   flood            numbered lines as fast as the terminal takes them, for ever
//   stubborn MARK    ignores the request to end and waits for ever
//   leave MARK exit|stay   starts a process that leaves its session, then ends or waits
//   reach HOME_FILE OUTSIDE_FILE PORT [NEXT_FILE]   tries the reader's home, a folder outside its own, the
//                    network and a file beside the magazine
//   interrupt        a line-mode program that catches Ctrl+C's signal; a line "q" ends it
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Put(const std::string& s) {
  for (size_t done = 0; done < s.size();) {
    ssize_t n = write(1, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}

void Raw() {
  termios t{};
  tcgetattr(0, &t);
  cfmakeraw(&t);
  tcsetattr(0, TCSANOW, &t);
}

int Echo() {
  Raw();
  // A title for the terminal it is on: a host terminal that received the child's bytes would show it.
  Put("\x1b]0;zeb child title\x07\x1b[2J\x1b[HECHO READY - q ends");
  std::string typed, bytes;
  for (;;) {
    char block[64];
    ssize_t n = read(0, block, sizeof block);
    if (n <= 0) return 1;
    for (ssize_t i = 0; i < n; ++i) {
      unsigned char c = uint8_t(block[i]);
      if (c == 'q') return 0;
      if (c >= 0x20 && c < 0x7F) typed += char(c);
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x ", c);
      bytes += hex;
    }
    if (bytes.size() > 78) bytes.erase(0, bytes.size() - 78);
    Put("\x1b[3;1Htyped: " + typed + "\x1b[K\x1b[5;1H" + bytes + "\x1b[K");
  }
}

int Colours() {
  Raw();
  Put("\x1b[2J\x1b[H");
  Put("\x1b[2;5H\x1b[1;31mRED\x1b[0m");                        // bright red on black
  Put("\x1b[3;1H\x1b[33;44mbrown on blue\x1b[0m");             // ANSI yellow is the adapter's brown
  Put("\x1b[4;10H\x1b[38;5;196mX\x1b[38;2;0;0;170mY\x1b[0m");  // 256-colour red, 24-bit blue
  Put("\x1b[5;1H\x1b[7mrev\x1b[0m \x1b[30;105mice\x1b[0m");    // reverse; a bright background
  Put("\x1b[6;1Hcaf\xc3\xa9 \xe2\x96\x88 \xe2\x82\xac");       // é, a full block, the euro sign
  Put("\x1b[25;1Hbottom line");
  Put("\x1b[10;20HDONE");
  Put("\x1b[12;30H");
  char c;
  return read(0, &c, 1) >= 0 ? 5 : 1;
}

int AltScreen() {
  Put("\x1b[?1049h\x1b[?25l\x1b[41;97m\x1b[2J\x1b[HALT SCREEN");
  usleep(600 * 1000);
  return 0;
}

int Flood() {
  for (unsigned long n = 1;; ++n) Put("line " + std::to_string(n) + "\r\n");
}

int Stubborn() {
  signal(SIGTERM, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  signal(SIGINT, SIG_IGN);
  Put("STUBBORN READY");
  for (;;) pause();
}

int Leave(bool stay) {
  pid_t p = fork();
  if (p == 0) {
    setsid();
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    if (fork() > 0) _exit(0);  // the classic daemon's second fork: its parent is gone at once
    for (;;) pause();
  }
  usleep(100 * 1000);
  Put("LEFT READY");
  if (!stay) return 0;
  for (;;) pause();
}

volatile sig_atomic_t interrupted = 0;

int Interrupt() {
  struct sigaction action {};
  action.sa_handler = [](int) { interrupted = 1; };
  sigaction(SIGINT, &action, nullptr);  // no SA_RESTART: the read comes back with the news
  Put("INTERRUPT READY\r\n");
  for (;;) {
    char line[64];
    ssize_t n = read(0, line, sizeof line);
    if (interrupted) {
      interrupted = 0;
      Put("GOT SIGINT\r\n");
    }
    if (n > 0 && line[0] == 'q') return 0;
    if (n == 0) return 1;
  }
}

std::string Try(bool ok) { return ok ? "allowed" : "refused"; }

int Reach(const char* home_file, const char* outside_file, int port, const char* next_file) {
  Raw();
  int next = next_file ? open(next_file, O_RDONLY) : -1;
  int home = open(home_file, O_RDONLY);
  int outside = open(outside_file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int own = open("own.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  Put("\x1b[2J\x1b[Hhome " + Try(home >= 0) + "\r\noutside " + Try(outside >= 0) + "\r\nown " + Try(own >= 0) +
      "\r\nnet " + Try(connected) + "\r\npid " + std::to_string(getpid()) + "\r\nnext " + Try(next >= 0) + "\r\nDONE");
  char c;
  return read(0, &c, 1) >= 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string part = argc > 1 ? argv[1] : "echo";
  if (part == "echo") return Echo();
  if (part == "colours") return Colours();
  if (part == "altscreen") return AltScreen();
  if (part == "flood") return Flood();
  if (part == "stubborn") return Stubborn();
  if (part == "leave") return Leave(argc > 3 && std::string(argv[3]) == "stay");
  if (part == "interrupt") return Interrupt();
  if (part == "reach" && argc > 4) return Reach(argv[2], argv[3], std::atoi(argv[4]), argc > 5 ? argv[5] : nullptr);
  return 2;
}
