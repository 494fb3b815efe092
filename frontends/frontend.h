// A front end: where the machine's frames, sound and output go, and where its input comes from.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace frontends {

struct Options {
  int scale = 0;  // window: integer scale, 0 = the largest that fits
  bool fullscreen = false;
  bool audio = true;
};

class Frontend {
 public:
  virtual ~Frontend() = default;
  // Before the machine runs. False with a message when the front end cannot start.
  virtual bool Open(std::string& error) = 0;
  // At every vertical retrace (machine time): present the frame, feed host input into pc/keyboard and
  // pc/mouse, ask pc::RequestQuit when the reader closes the window.
  virtual void OnRetrace() = 0;
  // While the machine waits on the host (a child program runs): stay responsive.
  virtual void OnIdle() {}
  // The program's standard output or error, code page 437.
  virtual void OnOutput(int handle, std::string_view bytes) = 0;
  // After the program has ended.
  virtual void Close() = 0;
};

std::unique_ptr<Frontend> MakeWindowFrontend(const Options& options);
std::unique_ptr<Frontend> MakeTerminalFrontend(const Options& options);
std::unique_ptr<Frontend> MakeHeadlessFrontend(const Options& options);

}  // namespace frontends
