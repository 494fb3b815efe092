// The program item of the sample issue: a small host program the magazine carries in its bank, writes
// out, runs and deletes again. On a terminal it plays Sprocket's striped plasma until a key is pressed
// (or half a minute has gone by, so a forgotten run ends); without one it prints a single frame.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kWidth = 64, kHeight = 12;  // text cells; each holds two dots, one above the other
constexpr int kFrameMs = 50, kMaxFrames = 600;
// Sixteen-colour terminal codes from dark to bright: black, blue, cyan, white and back through the zebra.
constexpr int kRamp[] = {30, 34, 94, 36, 96, 37, 97, 97, 37, 90, 30, 90, 37, 97, 96, 34};

int Shade(int x, int y, int t) {
  double v = std::sin(x * 0.21 + t * 0.15) + std::sin(y * 0.33 - t * 0.11) +
             std::sin((x + y) * 0.13 + t * 0.07) + std::sin(std::sqrt(double(x * x + y * y)) * 0.25 - t * 0.2);
  int stripe = ((x + y / 2 + t) / 4) % 2;  // the zebra's stripes run through the plasma
  int level = int((v + 4.0) * 2.0) % 8;
  return stripe ? level : 15 - level;
}

std::string Frame(int t) {
  std::string out;
  for (int row = 0; row < kHeight; ++row) {
    out += "  ";
    for (int x = 0; x < kWidth; ++x) {
      int top = kRamp[Shade(x, 2 * row, t)], bottom = kRamp[Shade(x, 2 * row + 1, t)];
      out += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom + 10) + "m\xE2\x96\x80";
    }
    out += "\x1b[0m\n";
  }
  return out;
}

bool KeyWithin(int ms) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (poll(&in, 1, ms) <= 0) return false;
  char c;
  return read(STDIN_FILENO, &c, 1) >= 0;
}

}  // namespace

int main(int argc, char**) {
  std::printf("Zebrolux demo program: hello from inside issue 29.\n");
  std::printf("Striped plasma by Sprocket, in sixteen colours and half blocks.\n");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs(Frame(0).c_str(), stdout);
    std::printf("This program travelled inside the issue's own file and is deleted when it ends.\n");
    return argc > 1 ? 1 : 0;  // the magazine starts it with an empty command line
  }
  termios saved{}, raw{};
  tcgetattr(STDIN_FILENO, &saved);
  raw = saved;
  raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  std::printf("Press any key to go back to the magazine.\n\x1b[?25l");
  for (int t = 0; t < kMaxFrames; ++t) {
    std::fputs(Frame(t).c_str(), stdout);
    std::fflush(stdout);
    if (KeyWithin(kFrameMs)) break;
    std::printf("\x1b[%dA", kHeight);
  }
  std::printf("\x1b[?25h\n");
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return argc > 1 ? 1 : 0;
}
