// The program's standard output and error as the host wants them: code page 437 characters as UTF-8,
// TAB, CR and LF kept, every other control byte as its glyph, and DOS line ends (CR LF) as the host's (LF).
#pragma once
#include <string>
#include <string_view>

namespace frontends::terminal {

class HostText {
 public:
  // Converts one write; a CR at its very end waits to see whether an LF follows in the next.
  std::string Convert(std::string_view cp437);
  // Whatever is still held back, at the end of the run.
  std::string Finish();

 private:
  bool held_cr_ = false;
};

}  // namespace frontends::terminal
