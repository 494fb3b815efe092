// The window front end in a real X server: the test program's known screen must appear in the window at
// 4:3 and scale 1, keys typed on the X keyboard (in the layout the server has) must reach the program,
// and the program must end through its own exit with its own exit code.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "frontends/frontend.h"
#include "support/files.h"
#include "support/png_image.h"
#include "support/process.h"
#include "x_display.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kBlue = 0x0000AA, kWhite = 0xFFFFFF, kYellow = 0xFFFF55;

using testsupport::ReadWholeFile;

bool WaitForFile(const fs::path& path, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    std::error_code ec;
    if (fs::exists(path, ec) && fs::file_size(path, ec) > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // written whole, and presented since
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A screenshot once it is there and written to the end.
std::optional<xtest::Image> WaitForPng(const fs::path& path, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    xtest::Image image;
    if (testsupport::ReadPng(path, image)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // and presented since
      return image;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

bool Close(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// Every window pixel whose neighbourhood in the native frame is one colour must show that colour: that
// holds the picture to a 4:3 stretch of the frame at the expected size, filtering only at edges.
void ExpectWindowShowsFrame(const xtest::Image& window, const xtest::Image& frame) {
  ASSERT_EQ(frame.width, 720);
  ASSERT_EQ(frame.height, 400);
  int checked = 0, wrong = 0;
  for (int y = 0; y < window.height; ++y) {
    int r0 = std::max(0, (y - 2) * frame.height / window.height);
    int r1 = std::min(frame.height - 1, (y + 2) * frame.height / window.height + 1);
    for (int x = 0; x < window.width; ++x) {
      uint32_t c = frame.At(x, r0);
      bool uniform = true;
      for (int r = r0 + 1; r <= r1 && uniform; ++r) uniform = frame.At(x, r) == c;
      if (!uniform) continue;
      ++checked;
      if (!Close(window.At(x, y), c, 3)) ++wrong;
    }
  }
  EXPECT_GT(checked, window.width * window.height / 2);
  // The text cursor may blink between the two pictures: one cell's worth of slack.
  EXPECT_LE(wrong, 9 * 22) << "of " << checked << " pixels checked";
}

int CountColour(const xtest::Image& image, int x0, int y0, int x1, int y1, uint32_t colour) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += Close(image.At(x, y), colour, 3);
  return n;
}

// The test program on the given X display, in dir, with no sound card to hear it (the sound is played and
// drained all the same).
std::unique_ptr<testsupport::Child> StartProgram(const fs::path& dir, const std::string& display,
                                                 const std::vector<std::string>& args) {
  testsupport::ChildOptions options;
  options.directory = dir;
  // Captures go to the reader's pictures folder (made when missing), not the current folder.
  options.environment = testsupport::EnvironmentWith({"DISPLAY=" + display, "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy",
                                                      "XDG_PICTURES_DIR=" + fs::absolute(dir / "Pictures").string(),
                                                      "SDL_VIDEO_X11_WMCLASS", "ZEBROLUX_CAPTURES"});
  return std::make_unique<testsupport::Child>(fs::path(ZEB_BINARY_DIR) / "tests/programs/zeb-test-program", args,
                                              options);
}

// The exit status, or -1 when it did not end in time.
int WaitFor(testsupport::Child& child, int timeout_ms) {
  testsupport::ChildRun run = child.Wait(std::chrono::milliseconds(timeout_ms));
  return run.timed_out ? -1 : run.status;
}

TEST(WindowFrontend, ShowsTheProgramAndTakesItsKeysInAnXServer) {
  ASSERT_TRUE(fs::exists(fs::path(ZEB_BINARY_DIR) / "tests/programs/zeb-test-program")) << "not built";
  xtest::Display x;
  std::string error;
  ASSERT_TRUE(x.Start(error)) << error;
  // A layout where the Q key types @, as no US board does: the program must see the @.
  int q_key = x.Remap("q", "at");
  ASSERT_NE(q_key, 0);

  testsupport::TempFolder scratch("zeb-window-test-show");
  const fs::path& dir = scratch.Path();
  {
    std::ofstream script(dir / "show.scn");
    script << "until text \"ZEBROLUX TEST PROGRAM\" within 30s\n"
              "wait 5f\n"
              "screenshot shown.png\n"
              "until text \"hi!@\" within 30s\n"
              "wait 5f\n"
              "screenshot typed.png\n"
              "until text \"hi!@z\" within 30s\n"
              "dump typed.txt\n"
              "wait 60s\n";
  }

  auto child = StartProgram(dir, x.Name(), {"--video=window", "--scale=1", "--speed=real", "--script=show.scn"});
  ASSERT_TRUE(child->Started());

  unsigned long window = x.FindWindow("zeb-test-program", 20000);
  ASSERT_NE(window, 0u) << "no window titled after the program; stderr: " << child->Err();
  int width = 0, height = 0;
  ASSERT_TRUE(x.WindowSize(window, width, height));
  EXPECT_EQ(width, 720);
  EXPECT_EQ(height, 540);
  // The desktop entry's StartupWMClass, whatever the issue is called, and an icon of its own.
  EXPECT_EQ(x.WindowClass(window), "zebrolux");
  EXPECT_EQ(x.IconWidth(window), 32);

  auto frame = WaitForPng(dir / "shown.png", 30000);
  ASSERT_TRUE(frame) << child->Err();
  auto shown = x.Grab(window);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->width, 720);
  ASSERT_EQ(shown->height, 540);
  ExpectWindowShowsFrame(*shown, *frame);
  // The known screen itself, in window pixels: text rows are 540/25 = 21.6 pixels high, cells 9 wide.
  // Row 1: "ZEBROLUX TEST PROGRAM" (21 cells) white on blue, then blue to the edge.
  EXPECT_GT(CountColour(*shown, 0, 2, 21 * 9, 20, kWhite), 200);
  EXPECT_EQ(CountColour(*shown, 22 * 9, 0, 720, 21, kWhite), 0);
  EXPECT_GT(CountColour(*shown, 22 * 9, 0, 720, 21, kBlue), (720 - 22 * 9) * 21 * 9 / 10);
  // Row 2 in yellow.
  EXPECT_GT(CountColour(*shown, 0, 24, 26 * 9, 42, kYellow), 200);
  // Row 20 is empty blue across the whole width: nothing letterboxed at scale 1.
  EXPECT_GT(CountColour(*shown, 0, 19 * 22 + 2, 720, 19 * 22 + 18, kBlue), 720 * 16 * 99 / 100);

  x.Focus(window);
  x.WatchRoot();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(x.Tap("h"));
  EXPECT_TRUE(x.Tap("i"));
  EXPECT_TRUE(x.Tap("1", true));
  EXPECT_TRUE(x.TapCode(q_key));
  auto typed_frame = WaitForPng(dir / "typed.png", 30000);
  ASSERT_TRUE(typed_frame) << child->Err();
  auto typed = x.Grab(window);
  ASSERT_TRUE(typed);
  ExpectWindowShowsFrame(*typed, *typed_frame);

  // Alt+Enter asks for the desktop's full screen and back; the picture stays at a whole scale, centred
  // with black bars; the program sees the Alt but never the Enter.
  auto alt_enter = [&] {
    EXPECT_TRUE(x.Press("Alt_L", true));
    EXPECT_TRUE(x.Tap("Return"));
    EXPECT_TRUE(x.Press("Alt_L", false));
  };
  alt_enter();
  EXPECT_EQ(x.NextFullscreenRequest(window, 5000), std::optional<bool>(true));
  x.MoveResize(window, 0, 0, 1280, 1024);  // what a window manager does for it
  std::optional<xtest::Image> full;
  for (int i = 0; i < 100; ++i) {  // until the program has drawn at the new size
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    full = x.Grab(window);
    if (full && full->width == 1280 && CountColour(*full, 0, 0, 1280, 242, 0x000000) == 1280 * 242 &&
        CountColour(*full, 280, 242, 1000, 782, kBlue) > 720 * 540 / 2)
      break;
  }
  ASSERT_TRUE(full);
  ASSERT_EQ(full->width, 1280);
  ASSERT_EQ(full->height, 1024);
  xtest::Image middle;
  middle.width = 720;
  middle.height = 540;
  for (int y = 0; y < 540; ++y)
    for (int x0 = 0; x0 < 720; ++x0) middle.pixels.push_back(full->At(280 + x0, 242 + y));
  ExpectWindowShowsFrame(middle, *typed_frame);
  EXPECT_EQ(CountColour(*full, 0, 0, 1280, 242, 0x000000), 1280 * 242);
  EXPECT_EQ(CountColour(*full, 0, 242, 280, 782, 0x000000), 280 * 540);
  EXPECT_EQ(CountColour(*full, 1000, 242, 1280, 782, 0x000000), 280 * 540);
  alt_enter();
  EXPECT_EQ(x.NextFullscreenRequest(window, 5000), std::optional<bool>(false));
  // Ctrl+F5 keeps the frame as a numbered PNG in the pictures folder; the program never sees the F5.
  EXPECT_TRUE(x.Press("Control_L", true));
  EXPECT_TRUE(x.Tap("F5"));
  EXPECT_TRUE(x.Press("Control_L", false));
  auto kept = WaitForPng(dir / "Pictures" / "zeb-test-program-001.png", 30000);
  ASSERT_TRUE(kept) << child->Err();
  EXPECT_EQ(kept->width, 720);
  EXPECT_EQ(kept->height, 400);
  EXPECT_TRUE(x.Tap("z"));
  ASSERT_TRUE(WaitForFile(dir / "typed.txt", 30000)) << child->Err();
  std::string rows = ReadWholeFile(dir / "typed.txt");
  EXPECT_NE(rows.find("\nhi!@z\n"), std::string::npos) << rows;

  EXPECT_TRUE(x.Tap("Escape"));
  EXPECT_EQ(WaitFor(*child, 20000), 3) << "stderr: " << child->Err();
  // Standard output leaves as UTF-8 with the host's line ends.
  EXPECT_NE(child->Out().find("test program started, caf\xc3\xa9\n"), std::string::npos) << child->Out();
}

// A desktop launch has nobody reading stderr: a screenshot that cannot be saved says so in a box.
TEST(WindowFrontend, AScreenshotThatCannotBeSavedSaysWhyOnTheScreen) {
  xtest::Display x;
  std::string error;
  ASSERT_TRUE(x.Start(error)) << error;
  testsupport::TempFolder scratch("zeb-window-test-unsaved");
  const fs::path& dir = scratch.Path();
  std::ofstream(dir / "Pictures") << "a file where the pictures folder should be";
  std::ofstream(dir / "wait.scn") << "until text \"ZEBROLUX TEST PROGRAM\" within 30s\nwait 60s\n";
  auto child = StartProgram(dir, x.Name(), {"--video=window", "--speed=real", "--script=wait.scn"});
  ASSERT_TRUE(child->Started());
  unsigned long window = x.FindWindow("zeb-test-program", 20000);
  ASSERT_NE(window, 0u) << child->Err();
  x.Focus(window);
  EXPECT_TRUE(x.Press("Control_L", true));
  EXPECT_TRUE(x.Tap("F5"));
  EXPECT_TRUE(x.Press("Control_L", false));
  // The box is a window of its own beside the magazine's.
  unsigned long box = 0;
  for (int tries = 0; tries < 400 && box == 0; ++tries) {
    for (unsigned long w : x.TopWindows())
      if (w != window) box = w;
    if (box == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(box, 0u) << "no message box; stderr: " << child->Err();
  x.Focus(box);
  EXPECT_TRUE(x.Tap("Return"));
  x.Focus(window);
  EXPECT_TRUE(x.Tap("Escape"));
  EXPECT_EQ(WaitFor(*child, 20000), 3) << "stderr: " << child->Err();
  EXPECT_NE(child->Err().find("zeb-test-program: no screenshot: "), std::string::npos) << child->Err();
}

TEST(WindowFrontend, ClosingTheWindowOrAStopSignalEndsTheProgramThroughItsExit) {
  xtest::Display x;
  std::string error;
  ASSERT_TRUE(x.Start(error)) << error;
  struct Case {
    const char* name;
    int signal;  // 0: the window's close button
    int status;
  };
  // Not the program's own Esc (3), not a failed script (70): the host's quit.
  for (Case c :
       {Case{"close button", 0, 0}, Case{"SIGTERM", SIGTERM, 128 + SIGTERM}, Case{"SIGINT", SIGINT, 128 + SIGINT}}) {
    SCOPED_TRACE(c.name);
    testsupport::TempFolder scratch("zeb-window-test-close");
    const fs::path& dir = scratch.Path();
    {
      std::ofstream script(dir / "close.scn");
      script << "until text \"ZEBROLUX TEST PROGRAM\" within 30s\n"
                "dump shown.txt\n"
                "wait 60s\n";
    }
    auto child = StartProgram(dir, x.Name(), {"--video=window", "--speed=real", "--script=close.scn"});
    ASSERT_TRUE(child->Started());
    unsigned long window = x.FindWindow("zeb-test-program", 20000);
    ASSERT_NE(window, 0u) << child->Err();
    ASSERT_TRUE(WaitForFile(dir / "shown.txt", 30000)) << child->Err();
    if (c.signal) child->Signal(c.signal);
    else EXPECT_TRUE(x.RequestClose(window));
    EXPECT_EQ(WaitFor(*child, 20000), c.status) << child->Err();
  }
}

TEST(WindowFrontend, WithoutADisplayOpenFailsWithSdlsReason) {
  const char* saved = std::getenv("DISPLAY");
  std::string saved_display = saved ? saved : "";
  setenv("DISPLAY", ":249", 1);  // no server there
  auto window = frontends::MakeWindowFrontend(frontends::Options{});
  ASSERT_NE(window, nullptr);
  std::string error;
  EXPECT_FALSE(window->Open(error));
  EXPECT_NE(error.find("x11"), std::string::npos) << error;
  window.reset();
  if (saved) setenv("DISPLAY", saved_display.c_str(), 1);
  else unsetenv("DISPLAY");
}

}  // namespace
