// The program item of the sample issue: a small host program the magazine carries in its bank, writes
// out and runs on its own screen. It plays Sprocket's striped plasma in the sixteen colours of the text
// screen until a key is pressed; without a terminal it prints one frame and ends.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 80, kTop = 2, kHeight = 23;  // the plasma's cells, below the title
constexpr int kFrameMs = 120;
// From dark to bright and back through the zebra's white, as SGR colour numbers (30..37, 90..97).
constexpr int kRamp[] = {30, 34, 94, 36, 96, 37, 97, 97, 37, 90, 30, 35, 95, 91, 93, 97};
constexpr int kRampSize = sizeof kRamp / sizeof kRamp[0];
// A cell between two colours of the ramp: the next colour drawn over the last in growing shades.
const char* const kShades[] = {" ", "\xE2\x96\x92"};  // space, ▒
constexpr int kShadeCount = 2;

int Level(int x, int y, int t) {
  double v = std::sin(x * 0.11 + t * 0.05) + std::sin(y * 0.23 - t * 0.04) + std::sin((x + 2 * y) * 0.07 + t * 0.03) +
             std::sin(std::sqrt(double(x * x + 4 * y * y)) * 0.12 - t * 0.06);
  int level = int((v + 4.0) * 4.0) % (kRampSize * kShadeCount);
  int stripe = ((x + 2 * y + t / 4) / 12) % 2;  // the zebra's stripes run through the plasma
  return stripe ? level : kRampSize * kShadeCount - 1 - level;
}

// One cell's look: colour pair and shade, packed so that unchanged cells can be skipped.
int Look(int x, int y, int t) { return Level(x, y, t); }

void Write(const std::string& s) {
  for (size_t done = 0; done < s.size();) {
    ssize_t n = write(STDOUT_FILENO, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}

// The cells that changed since the last frame, each run of them after one cursor move.
std::string Frame(int t, std::vector<int>& shown) {
  std::string out;
  int pen = -1;
  for (int y = 0; y < kHeight; ++y) {
    bool placed = false;
    for (int x = 0; x < kWidth; ++x) {
      int look = Look(x, y, t);
      int& was = shown[size_t(y * kWidth + x)];
      if (look == was) {
        placed = false;
        continue;
      }
      was = look;
      if (!placed) out += "\x1b[" + std::to_string(kTop + y) + ";" + std::to_string(x + 1) + "H";
      placed = true;
      int base = look / kShadeCount, shade = look % kShadeCount;
      int colours = base * kRampSize + (base + 1) % kRampSize;
      if (colours != pen) {
        int fg = kRamp[(base + 1) % kRampSize], bg = kRamp[base] + 10;
        out += "\x1b[" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
        pen = colours;
      }
      out += kShades[shade];
    }
  }
  return out + "\x1b[0m";
}

bool KeyWithin(int ms) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (poll(&in, 1, ms) <= 0) return false;
  char c;
  return read(STDIN_FILENO, &c, 1) >= 0;
}

const char* kTitle = "Zebrolux demo program: hello from inside issue 29.";
const char* kFooter = "Striped plasma by Sprocket.  Press any key to go back to the magazine.";

}  // namespace

int main(int argc, char**) {
  std::vector<int> shown(size_t(kWidth * kHeight), -1);
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::printf("%s\n%s\n", kTitle, Frame(0, shown).c_str());
    return argc > 1 ? 1 : 0;  // the magazine starts it with an empty command line
  }
  termios saved{}, raw{};
  tcgetattr(STDIN_FILENO, &saved);
  raw = saved;
  raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  Write("\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J\x1b[1;1H\x1b[1;97;44m\x1b[2K  " + std::string(kTitle) +
        "\x1b[0m\x1b[25;1H\x1b[30;47m\x1b[2K  " + kFooter + "\x1b[0m");
  for (int t = 0;; ++t) {
    Write(Frame(t, shown));
    if (KeyWithin(kFrameMs)) break;
  }
  Write("\x1b[0m\x1b[?25h\x1b[?1049l");
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return argc > 1 ? 1 : 0;
}
